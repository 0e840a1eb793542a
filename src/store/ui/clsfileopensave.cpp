/*
 * Runs the open and save dialogs and splits paths at their last slash. Each dialog call ends in
 * mostra(), which turns the arguments into a request, hands it to qz::domande().file() and writes
 * the answer back into the same arguments. The calls with separate parameters build a temporary
 * FileDialogArgs and return only the file name from it.
 */
#include "clsfileopensave.h"

#include "ask.h"
#include "qtfiledialog.h"
#include "state.h"

namespace {

constexpr int32_t OFN_READONLY = 0x1;
constexpr int32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr int32_t OFN_HIDEREADONLY = 0x4;
constexpr int32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr int32_t OFN_FILEMUSTEXIST = 0x1000;
// Bits that mostra() removes from the caller's flags, so they are never reported back.
constexpr int32_t OFN_ENABLEHOOK_TEMPLATE = 0x20 | 0x40;

// Fills the request and reads the answer for both dialogs; save selects which options count
// towards the flags. The arguments are overwritten whether the user accepts or cancels, so a
// caller that reuses them must set them again.
bool mostra(FileDialogArgs& a, bool save)
{
    int32_t flags = a.Flags & ~OFN_ENABLEHOOK_TEMPLATE;
    if (save) {
        if (a.OverWritePrompt)
            flags |= OFN_OVERWRITEPROMPT;
        flags |= OFN_HIDEREADONLY;
    } else {
        if (a.FileMustExist)
            flags |= OFN_FILEMUSTEXIST;
        if (a.MultiSelect)
            flags |= OFN_ALLOWMULTISELECT;
        if (a.ReadOnly)
            flags |= OFN_READONLY;
        if (a.HideReadOnly)
            flags |= OFN_HIDEREADONLY;
    }

    qz::FileRequest r;
    r.save = save;
    r.fileName = a.FileName;
    r.initDir = a.InitDir;
    r.title = a.DlgTitle;
    r.filter = a.Filter;
    r.filterIndex = a.FilterIndex;
    r.defaultExt = a.DefaultExt;
    r.mustExist = a.FileMustExist;
    r.overwritePrompt = a.OverWritePrompt;
    r.multiSelect = a.MultiSelect;
    r.readOnly = a.ReadOnly;
    r.hideReadOnly = a.HideReadOnly;

    // An empty answer is the only sign of a cancelled dialog.
    const QString scelto = qz::domande().file(r);
    if (scelto.isEmpty()) {
        a.FileName.clear();
        a.FileTitle.clear();
        a.Filter.clear();
        a.Flags = 0;
        a.FilterIndex = save ? 0 : -1;
        return false;
    }
    a.FileName = scelto;
    // Several chosen files arrive as one text with NUL characters in it. No single title fits
    // them, so FileTitle stays empty.
    const bool multi = !save && a.MultiSelect && scelto.contains(QChar(0));
    a.FileTitle = multi ? QString() : clsFileOpenSave().RetOnlyFilename(scelto);
    a.Flags = flags;
    const auto coppie = qz::coppieFiltro(r.filter);
    // The index counts from 1 while the list counts from 0, so index 1 takes pair 0. An index
    // outside the list leaves the filter empty.
    if (a.FilterIndex >= 1 && a.FilterIndex <= coppie.size()) {
        const auto& c = coppie.at(a.FilterIndex - 1);
        a.Filter = c.first + QChar(0) + c.second;
    } else {
        a.Filter.clear();
    }
    return true;
}

} // namespace

// "/a/b/c.txt" gives "/a/b/", or "/a/b" without the slash. "/a/b/" gives "/a/", because the final
// slash is dropped before the search.
QString clsFileOpenSave::RetOnlyPath(const QString& PathFileName, bool ReturnSlash) const
{
    QString p = PathFileName;
    if (p.endsWith(u'/'))
        p.chop(1);
    const qsizetype i = p.lastIndexOf(u'/');
    if (i < 0)
        return {};
    return p.left(ReturnSlash ? i + 1 : i);
}

// A path ending in "/" gives an empty name.
QString clsFileOpenSave::RetOnlyFilename(const QString& PathFileName) const
{
    const qsizetype i = PathFileName.lastIndexOf(u'/');
    return i < 0 ? PathFileName : PathFileName.mid(i + 1);
}

bool clsFileOpenSave::VBGetOpenFileName(FileDialogArgs& a) { return mostra(a, false); }
bool clsFileOpenSave::VBGetSaveFileName(FileDialogArgs& a) { return mostra(a, true); }

bool clsFileOpenSave::VBGetOpenFileName(QString& FileName, const QString& InitDir, const QString& DlgTitle,
                                        const QString& Filter, int32_t FilterIndex)
{
    FileDialogArgs a;
    a.FileName = FileName;
    a.InitDir = InitDir;
    a.DlgTitle = DlgTitle;
    a.Filter = Filter;
    a.FilterIndex = FilterIndex;
    const bool ok = mostra(a, false);
    // Copied back after a cancel too, so the caller's proposed name is then replaced by an empty
    // text.
    FileName = a.FileName;
    return ok;
}

bool clsFileOpenSave::VBGetSaveFileName(QString& FileName, const QString& InitDir, const QString& DlgTitle,
                                        const QString& Filter, int32_t FilterIndex, const QString& DefaultExt,
                                        bool OverWritePrompt)
{
    FileDialogArgs a;
    a.FileName = FileName;
    a.InitDir = InitDir;
    a.DlgTitle = DlgTitle;
    a.Filter = Filter;
    a.FilterIndex = FilterIndex;
    a.DefaultExt = DefaultExt;
    a.OverWritePrompt = OverWritePrompt;
    const bool ok = mostra(a, true);
    FileName = a.FileName;
    return ok;
}

namespace qz {
std::shared_ptr<clsFileOpenSave> DialogoFile;
} // namespace qz

// The reference stays valid only as long as qz::DialogoFile keeps this object. The test and the
// creation are not locked, so calls belong on one thread.
clsFileOpenSave& dialogoFile()
{
    if (!qz::DialogoFile)
        qz::DialogoFile = std::make_shared<clsFileOpenSave>();
    return *qz::DialogoFile;
}
