// Package Mod: the version, title and folder of a mod's release.
#pragma once

#include <string>

#include "framework/Dialog.h"

// The first reason why a release cannot be made as typed, or "" when it
// can: `version` trimmed and `folder` made whole come back through the
// last two arguments. `mod` is the mod's folder name, `modDir` the game's
// folder of the mod, which the release must keep out of.
std::string ReleaseEntryProblem(const std::string& mod, const std::string& modDir,
                                const std::string& typedVersion, const std::string& typedTitle,
                                const std::string& typedFolder, std::string& version, std::string& title,
                                std::string& folder);

// The pk3's name for a version: "zz-<mod>-<version>.pk3", in lower case.
std::string ReleasePk3Name(const std::string& mod, const std::string& version);

// The title's length that the game's Mods menu shows.
const size_t kMaxReleaseTitle = 48;

class CPackageModDlg : public fw::Dialog {
public:
    explicit CPackageModDlg(fw::Dialog* parent = nullptr);

    // In: the mod and its folder in the game. In and, after IDOK, out: what
    // was typed, checked, the version and title trimmed, the folder whole.
    std::string m_strMod;
    std::string m_strModDir;
    std::string m_strVersion = "1";
    std::string m_strTitle;
    std::string m_strFolder;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
    // OK and Enter: the checks, then the end of the dialog; a refusal
    // names the first problem and keeps what was typed.
    void OnOK() override;

private:
    void OnBrowse();
};
