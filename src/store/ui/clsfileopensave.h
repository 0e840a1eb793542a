#pragma once
// The open-file and save-file dialogs behind calls with optional arguments,
// and two helpers that split a path into its folder and its file name.
// Showing goes through qz::domande().file(), so a test can answer it.
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

// Arguments in, results out, as the dialog calls take and give them back.
struct FileDialogArgs {
    QString FileName;               // in: proposed name or pattern; out: chosen full path
    QString FileTitle;              // out: the chosen name without its folder
    bool FileMustExist = true;      // open
    bool MultiSelect = false;       // open
    bool ReadOnly = false;          // open
    bool HideReadOnly = false;      // open
    bool OverWritePrompt = true;    // save
    QString Filter = QStringLiteral("All (*.*)| *.*"); // in: pairs; out: the chosen pair, NUL-separated
    int32_t FilterIndex = 1;        // 1-based; out: -1 (open) / 0 (save) when cancelled
    QString InitDir;
    QString DlgTitle;
    QString DefaultExt;
    QWidget* owner = nullptr;
    int32_t Flags = 0;              // out: the dialog's flags
};

class clsFileOpenSave {
public:
    // Folder part of a path: everything before the last "/" (a single final
    // "/" is dropped first), with the "/" when ReturnSlash. No "/": "".
    QString RetOnlyPath(const QString& PathFileName, bool ReturnSlash = true) const;
    // Everything after the last "/"; the whole text when there is none.
    QString RetOnlyFilename(const QString& PathFileName) const;

    // True when a file was chosen; see FileDialogArgs for what changes.
    bool VBGetOpenFileName(FileDialogArgs& a);
    bool VBGetSaveFileName(FileDialogArgs& a);
    // The common call: proposed name, start folder, title, filter.
    bool VBGetOpenFileName(QString& FileName, const QString& InitDir, const QString& DlgTitle,
                           const QString& Filter = QStringLiteral("All (*.*)| *.*"), int32_t FilterIndex = 1);
    bool VBGetSaveFileName(QString& FileName, const QString& InitDir, const QString& DlgTitle,
                           const QString& Filter = QStringLiteral("All (*.*)| *.*"), int32_t FilterIndex = 1,
                           const QString& DefaultExt = {}, bool OverWritePrompt = true);
};

namespace qz {
// The shared file dialog, created at its first use.
extern std::shared_ptr<clsFileOpenSave> DialogoFile;
} // namespace qz

// The shared instance (qz::DialogoFile), created at its first use.
clsFileOpenSave& dialogoFile();
