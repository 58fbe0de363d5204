#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace norvane {

// The argument record of save_memo. No id means "create a new memo".
struct SaveMemoPayload {
    std::optional<std::string> id;
    std::string title;
    std::string content;
    std::string color;
};

// Where bulk_move_memos moves a selection: up is towards the top of the board.
enum class MoveDirection { up, down };

// Readers of one named page argument of `command` out of the arguments object
// `args`. Each fails with the bridge's argument error, which names the command
// and the key and says what is wrong with the value (or that the key is missing).
// Texts are taken as they arrive; nothing is trimmed here.
Result<std::string> read_string_argument(std::string_view command, const nlohmann::json& args,
                                         std::string_view key);
Result<std::vector<std::string>> read_string_list_argument(std::string_view command,
                                                           const nlohmann::json& args,
                                                           std::string_view key);
// The same texts seen where they stand in `args`, which must outlive them: a
// list of 100,000 ids is not copied one string at a time.
Result<std::vector<std::string_view>> read_string_view_list_argument(std::string_view command,
                                                                     const nlohmann::json& args,
                                                                     std::string_view key);
Result<SaveMemoPayload> read_payload_argument(std::string_view command, const nlohmann::json& args,
                                              std::string_view key);
// The JSON text of an array argument, its elements unchecked.
Result<std::string> read_json_array_argument(std::string_view command, const nlohmann::json& args,
                                             std::string_view key);
Result<MoveDirection> read_direction_argument(std::string_view command, const nlohmann::json& args,
                                              std::string_view key);

}  // namespace norvane
