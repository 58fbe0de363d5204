#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>

#include "commands/updater.h"
#include "platform/folders.h"
#include "platform/result.h"

namespace norvane::bridge {

// Makes the updater that manual_check_update uses; called once, on first need.
using UpdaterFactory = std::function<Result<std::unique_ptr<Updater>>()>;

// The headless host: runs the command dispatcher over lines of JSON.
//
// Each input line is one call, {"id": <any JSON>, "command": "<name>", "args": {...}};
// a missing or null `args` counts as {}. A call that also gives "held" (null
// or a list version) takes memo lists as the window's page does: the whole
// list or a change set with versions (commands/page_list.h); without it a
// memo list is the plain array. Each call gets exactly one output
// line, {"id": <the call's id>, "ok": <reply>} or {"id": ..., "error": <error>},
// where a memo list reply is embedded in its compact form. Clipboard writes and
// dialogs are reported as {"event": "clipboard", "text": ...} and
// {"event": "dialog", "title": ..., "text": ..., "buttons": [...]} lines before
// the reply of the call that caused them; the clipboard is only recorded and
// every dialog is answered as closed. A line that is not such a call, or names
// no command, gets an error line naming the fault, and reading goes on; blank
// lines are skipped. Memo commands run one at a time on the reading thread;
// manual_check_update runs on a worker. At the end of input the host waits for
// every pending reply and returns 0.
int run_bridge(std::istream& in, std::ostream& out, std::unique_ptr<platform::Folders> folders,
               UpdaterFactory make_updater);

}  // namespace norvane::bridge
