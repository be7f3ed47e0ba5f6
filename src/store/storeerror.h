#pragma once

#include "store/usererror.h"

namespace store {

// Anything the store cannot do: a file that will not open, a query it does not
// recognise, a save the disk refuses.
class StoreError : public UserError {
public:
    using UserError::UserError;
};

} // namespace store
