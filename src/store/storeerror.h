#pragma once

#include "store/usererror.h"

namespace store {

// Anything the store cannot do: a file that will not open, a query it does not
// recognise, a save the disk refuses.
class StoreError : public UserError {
public:
    using UserError::UserError;
};

// Thrown by a command that needed the whole order of the entries while it was
// still being built, when the user cancelled the wait: nothing was changed.
// Callers that report store errors let it pass without a word.
class OrderWaitCancelled : public StoreError {
public:
    OrderWaitCancelled() : StoreError(QStringLiteral("The command was cancelled.")) {}
};

} // namespace store
