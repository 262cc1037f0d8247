// Whether the programs a start runs and loads are out of other users' reach: the programs and
// libraries of the host folder, aktualizacje/, dane/ and dane/Discora/, the folders holding
// them and every folder above them up to /. As ssh refuses a key others may write, a start
// refuses a folder or file that a user other than the programs' owner (or root) owns or may
// write. A group whose only member is the owner counts as the owner (a user's private group
// under umask 002); a sticky folder above is safe for what the owner owns in it (/tmp).
#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace host {

struct ReplaceableEntry
{
    QString path;
    bool folder = false;
    bool foreignOwner = false; // else writable by others
    uid_t owner = 0; // its owner, when foreignOwner
};

// The first entry that another user could change; nothing when the programs are safe.
// `programsOwner`: the owner of the programs (root is trusted too).
std::optional<ReplaceableEntry> FindReplaceableEntry(
    const QString &hostFolder, uid_t programsOwner);

// What the start says of it, in Polish or English by the language code, with what the
// administrator should do.
QString ReplaceableEntryText(
    const ReplaceableEntry &entry, uid_t programsOwner, const QString &languageCode);

// The refusal of a start of this program from its folder, in the user's language; empty when
// it may start.
QString ProgramFolderRefusal(const QString &hostFolder, const QString &login);

} // namespace host
