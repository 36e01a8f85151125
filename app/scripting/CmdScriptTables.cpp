// The command table of the script words, and the commands that sendcmd may
// send: those a menu item or a word sends, plus a few that carry no address.
#include "app/KVSMenus.h"
#include "app/scripting/CmdScript.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

namespace {

const CmdScriptCommand kCommands[] = {
    {"open", 201, kCmdScriptTargetApp, kCmdScriptArgPath},
    {"close", 404, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"export", 213, kCmdScriptTargetFront, kCmdScriptArgPath},
    {"filter", 1449, kCmdScriptTargetFront, kCmdScriptArgText},
    {"quit", 210, kCmdScriptTargetApp, kCmdScriptArgNone},
    {"new", 211, kCmdScriptTargetApp, kCmdScriptArgNone},
    {"revert", 207, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"duplicate", 208, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"undo", 300, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"cut", 301, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"copy", 302, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"paste", 303, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"delete", 306, kCmdScriptTargetFront, kCmdScriptArgNone},
    {"selectall", 305, kCmdScriptTargetFront, kCmdScriptArgNone},
};

// Commands besides those of the menus and the words: menu update, window to
// front, status texts.
const int32_t kFurtherCommands[] = {1502, 310, 311, 400, 405};

// The standard Edit items and the About item, which no table lists.
const int32_t kStandardMenuCommands[] = {300, 301, 302, 303, 304, 305, 307};

// Commands whose parameter is a text: open, export, filter and the status
// texts.
const int32_t kTextCommands[] = {201, 213, 1449, 310, 311};

std::set<int32_t> SendableCommands()
{
    std::set<int32_t> commands(std::begin(kFurtherCommands), std::end(kFurtherCommands));
    commands.insert(std::begin(kStandardMenuCommands), std::end(kStandardMenuCommands));
    for (const CmdScriptCommand& row : kCommands) commands.insert(row.command);
    const KVSMenuTable tables[] = {
        KVSFileMenuTable(),      KVSEditMenuTable(),     KVSFilterMenuTable(),      KVSModeMenuTable(),
        KVSCIEFilterMenuTable(), KVSOtherFilterMenuTable(), KVSModeFilterMenuTable(), KVSLayoutFilterMenuTable(),
        KVSToolsMenuTable(),     KVSSpecialMenuTable(),
    };
    for (const KVSMenuTable& table : tables)
        for (int32_t i = 0; i < table.count; ++i)
            if (table.items[i].text != nullptr && table.items[i].command != 0) commands.insert(table.items[i].command);
    return commands;
}

} // namespace

const CmdScriptCommand* CmdScriptFindCommand(const char* word)
{
    if (word == nullptr) return nullptr;
    for (const CmdScriptCommand& row : kCommands)
        if (std::strcmp(row.word, word) == 0) return &row;
    return nullptr;
}

bool CmdScriptMaySend(int32_t command)
{
    static const std::set<int32_t> commands = SendableCommands();
    return commands.count(command) != 0;
}

bool CmdScriptTakesText(int32_t command)
{
    return std::find(std::begin(kTextCommands), std::end(kTextCommands), command) != std::end(kTextCommands);
}

bool CmdScriptTakesPath(int32_t command)
{
    return std::any_of(std::begin(kCommands), std::end(kCommands), [command](const CmdScriptCommand& row) {
        return row.command == command && row.argument == kCmdScriptArgPath;
    });
}
