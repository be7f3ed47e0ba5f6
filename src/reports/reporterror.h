#pragma once

#include "store/usererror.h"

namespace reports {

// Anything that keeps a report from being produced: a template that is missing
// or malformed, a formula that cannot be read, a printer that refuses the job.
class ReportError : public store::UserError {
public:
    using UserError::UserError;
};

} // namespace reports
