/*
 * Turns the JSON arguments of a command into typed C++ values, or into an error text that names
 * the command, the key and what was wrong. Each reader looks its key up through one shared helper,
 * checks the JSON type before extracting anything, and returns at the first problem. Bad input is
 * therefore reported through the Result and no partly filled value reaches the caller. Keys and
 * fields that are not asked for are ignored.
 */
#include "commands/arguments.h"

#include <utility>

namespace norvane {

namespace {

using nlohmann::json;

// How a value that has the wrong type is named in an argument error.
std::string describe_value(const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return std::string{"boolean `"} + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case json::value_t::string:
        // Dumping adds the quotes and escapes. The replace handler matters because the default one
        // throws on invalid UTF-8, which would turn an error report into an exception.
        return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
        return "a sequence";
    case json::value_t::object:
        return "a map";
    // Reached by the library's remaining kinds, binary and discarded values.
    default:
        return "an unsupported value";
    }
}

// For the number 5 where text is wanted this gives "invalid type: integer `5`, expected a string".
// Callers append the position, such as an index or a field name, after it.
std::string invalid_type(const json& value, std::string_view expected)
{
    return "invalid type: " + describe_value(value) + ", expected " + std::string{expected};
}

// Returning the bare unexpected value lets readers with different result types all return it
// directly.
tl::unexpected<std::string> argument_error(std::string_view command, std::string_view key,
                                           std::string_view description)
{
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += description;
    return fail(std::move(text));
}

// The value of `key`, or the argument error for a missing key. Arguments that
// are not an object hold no keys at all.
Result<const json*> find_argument(std::string_view command, const json& args, std::string_view key)
{
    // The pointer handed back refers into `args`, so it holds only while `args` lives unchanged. A
    // key that is present with a null value counts as found, and the caller's type check then
    // decides about it.
    if (args.is_object()) {
        auto found = args.find(key);
        if (found != args.end()) {
            return &*found;
        }
    }
    std::string description = "command `";
    description += command;
    description += "` is missing the required key `";
    description += key;
    description += "`";
    return argument_error(command, key, description);
}

}  // namespace

Result<std::string> read_string_argument(std::string_view command, const json& args, std::string_view key)
{
    Result<const json*> value = find_argument(command, args, key);
    if (!value) {
        return fail(std::move(value.error()));
    }
    if (!(*value)->is_string()) {
        return argument_error(command, key, invalid_type(**value, "a string"));
    }
    return (*value)->get<std::string>();
}

Result<std::vector<std::string>> read_string_list_argument(std::string_view command, const json& args,
                                                           std::string_view key)
{
    Result<std::vector<std::string_view>> views = read_string_view_list_argument(command, args, key);
    if (!views) {
        return fail(std::move(views.error()));
    }
    // Copies the texts, so this result stays valid after `args` is gone, unlike the views it is
    // built from.
    return std::vector<std::string>(views->begin(), views->end());
}

// The views point at the strings stored inside `args`; the caller must keep `args` alive and
// unmodified while using them. An empty array gives an empty list.
Result<std::vector<std::string_view>> read_string_view_list_argument(std::string_view command, const json& args,
                                                                     std::string_view key)
{
    Result<const json*> value = find_argument(command, args, key);
    if (!value) {
        return fail(std::move(value.error()));
    }
    const json& list = **value;
    if (!list.is_array()) {
        return argument_error(command, key, invalid_type(list, "a sequence of strings"));
    }
    std::vector<std::string_view> texts;
    texts.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        const json& element = list[index];
        if (!element.is_string()) {
            // One bad element rejects the whole list. For ["a", 7] the text ends in "integer `7`,
            // expected a string at index 1", counting from zero.
            return argument_error(command, key,
                                  invalid_type(element, "a string") + " at index " + std::to_string(index));
        }
        // Taken by reference, because get<std::string>() would make a temporary copy and leave the
        // view dangling.
        texts.push_back(element.get_ref<const std::string&>());
    }
    return texts;
}

Result<SaveMemoPayload> read_payload_argument(std::string_view command, const json& args, std::string_view key)
{
    Result<const json*> value = find_argument(command, args, key);
    if (!value) {
        return fail(std::move(value.error()));
    }
    const json& object = **value;
    if (!object.is_object()) {
        return argument_error(command, key, invalid_type(object, "struct SaveMemoPayload"));
    }

    SaveMemoPayload payload;
    // A missing `id` and a null one are treated alike: payload.id keeps its initial value. An
    // empty string is still a string and is stored.
    if (auto id = object.find("id"); id != object.end() && !id->is_null()) {
        if (!id->is_string()) {
            return argument_error(command, key, invalid_type(*id, "a string or null") + " in field `id`");
        }
        payload.id = id->get<std::string>();
    }

    // The three required texts, in the record's field order.
    const std::pair<std::string_view, std::string*> fields[] = {
        {"title", &payload.title}, {"content", &payload.content}, {"color", &payload.color}};
    // The order decides which error is seen: an empty object reports only the missing `title`.
    // Unlike `id`, null is refused here, while empty texts pass.
    for (const auto& [name, target] : fields) {
        auto field = object.find(name);
        if (field == object.end()) {
            return argument_error(command, key, "missing field `" + std::string{name} + "`");
        }
        if (!field->is_string()) {
            return argument_error(command, key,
                                  invalid_type(*field, "a string") + " in field `" + std::string{name} + "`");
        }
        *target = field->get<std::string>();
    }
    return payload;
}

// Only the outer type is checked; the elements may be of any kind and are passed on as they are.
// The result is the array serialized again without added whitespace, so its spacing can differ
// from what was sent.
Result<std::string> read_json_array_argument(std::string_view command, const json& args, std::string_view key)
{
    Result<const json*> value = find_argument(command, args, key);
    if (!value) {
        return fail(std::move(value.error()));
    }
    if (!(*value)->is_array()) {
        return argument_error(command, key, invalid_type(**value, "a sequence"));
    }
    return (*value)->dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<MoveDirection> read_direction_argument(std::string_view command, const json& args, std::string_view key)
{
    Result<const json*> value = find_argument(command, args, key);
    if (!value) {
        return fail(std::move(value.error()));
    }
    const json& direction = **value;
    if (!direction.is_string()) {
        return argument_error(command, key, invalid_type(direction, "`up` or `down`"));
    }
    const std::string& text = direction.get_ref<const std::string&>();
    // The match is exact and case-sensitive, so "Up" ends in the unknown variant error below.
    if (text == "up") {
        return MoveDirection::up;
    }
    if (text == "down") {
        return MoveDirection::down;
    }
    return argument_error(command, key,
                          "unknown variant `" + text + "`, expected `up` or `down`");
}

}  // namespace norvane
