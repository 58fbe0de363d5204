#pragma once

#include <string>

namespace norvane {

// The failures that reach the page. Only the message text leaves the store.
struct MemoError {
    enum class Kind {
        DocumentsFolderNotFound,
        MemoNotFound,
        EmptyContent,
        EmptyTitle,
        NoSelection,
        PinnedNotReorderable,
        InvalidOrder,
        FileOperation,     // carries the system's error text
        Serialization,     // carries the JSON reader's or writer's text
        ClipboardOperation,  // carries the clipboard facility's text
        InvalidRestore,    // carries the reader's text about the records to put back
        MemoAlreadyExists,
        NotConflictCopy,        // carries the file name that was given
        ConflictCopyNotMoved,   // carries the system's error text
        CloudProviderUnavailable,  // carries the system's error text
        ProtectedFolder,           // carries the system's error text
    };

    Kind kind;
    std::string detail;  // only for the kinds that carry a text

    // The Korean message: the fixed text, or the fixed prefix followed by `detail`.
    std::string message() const;
};

// Shorthand for the places that detect a failure: the message of `kind`.
std::string memo_error_message(MemoError::Kind kind, std::string detail = {});

}  // namespace norvane
