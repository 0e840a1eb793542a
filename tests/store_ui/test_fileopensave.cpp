/*
 * Checks the file dialog code at two levels: clsFileOpenSave with scripted answers standing in for
 * a dialog, and qz::mostraDialogoFile with a real QFileDialog. The scripted tests call an open or
 * save method, then read the arguments it changed and, where it matters, the request it passed on.
 * The real-dialog tests must call onDialog first, because mostraDialogoFile blocks until the
 * queued callback accepts or rejects the dialog. That callback copies what the dialog shows into
 * locals, which are compared after the call returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "clsfileopensave.h"
#include "qtfiledialog.h"
#include "state.h"
#include "testsupport.h"

TEST(FileOpenSave, PathSplitting)
{
    clsFileOpenSave d;
    struct Case {
        const char* path;
        const char* withSlash;
        const char* withoutSlash;
        const char* name;
    };
    // The split is at the last slash. "/a/b/" therefore gives the parent "/a/" and an empty name,
    // and "/FILE" without its slash gives the same empty path as a bare file name.
    const Case cases[] = {
        {"/a/b/FILE.CSV", "/a/b/", "/a/b", "FILE.CSV"},
        {"/a/b/", "/a/", "/a", ""},
        {"FILE.CSV", "", "", "FILE.CSV"},
        {"/FILE", "/", "", "FILE"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.RetOnlyPath(c.path), c.withSlash) << c.path;
        EXPECT_EQ(d.RetOnlyPath(c.path, false), c.withoutSlash) << c.path;
        EXPECT_EQ(d.RetOnlyFilename(c.path), c.name) << c.path;
    }
    const QString full = "/home/u/dati/GENERICO.MDB";
    // Path and name join back into the whole only when the path ends in a file name: "/a/b/" would
    // come back as "/a/".
    EXPECT_EQ(d.RetOnlyPath(full) + d.RetOnlyFilename(full), full);
}

TEST(FileOpenSave, FiltersBecomeQtNameFilters)
{
    // A caption and its pattern may be parted by "|" or ":", and blanks before the pattern are
    // dropped. "*.*" becomes "*", since Qt would otherwise demand a dot in the name. Semicolons
    // become spaces and the pattern replaces the caption's own brackets, so "B (x):*.b;*.c" gives
    // "B (*.b *.c)". An empty filter still yields one entry that matches everything.
    const std::pair<const char*, QStringList> cases[] = {
        {"All (*.*)| *.*", {"All (*)"}},
        {"Access (*.MDB)|*.MDB", {"Access (*.MDB)"}},
        {"A:*.a|B (x):*.b;*.c", {"A (*.a)", "B (*.b *.c)"}},
        {"", {"(*)"}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qz::filtriQt(in), out) << in;
}

TEST(FileOpenSave, CancelledDialogsEmptyTheArguments)
{
    qztest::ScriptedDomande d; // unscripted: cancelled
    clsFileOpenSave f;
    for (bool save : {false, true}) {
        FileDialogArgs a;
        // The name, title and flags start non-empty so that the checks below prove a cancel clears
        // them.
        a.FileName = "GENERICO.MDB";
        a.FileTitle = "x";
        a.Flags = 0x1234;
        EXPECT_FALSE(save ? f.VBGetSaveFileName(a) : f.VBGetOpenFileName(a));
        EXPECT_TRUE(a.FileName.isEmpty());
        EXPECT_TRUE(a.FileTitle.isEmpty());
        EXPECT_TRUE(a.Filter.isEmpty());
        EXPECT_EQ(a.Flags, 0);
        // A cancelled save leaves index 0 and a cancelled open leaves -1, so callers can't test
        // both the same way.
        EXPECT_EQ(a.FilterIndex, save ? 0 : -1);
    }
}

TEST(FileOpenSave, ChosenFileComesBackWithItsPair)
{
    qztest::ScriptedDomande d;
    // Answers are used in the order they are queued: the save call takes NEW.MDB and the open call
    // IN.CSV.
    d.answerFile("/data/NEW.MDB");
    d.answerFile("/data/IN.CSV");
    clsFileOpenSave f;

    FileDialogArgs s;
    s.FileName = "GENERICO.MDB";
    s.InitDir = "/prog/";
    s.DlgTitle = "Scegliere il nome dell'archivio";
    s.Filter = "All (*.*)|*.*|Access (*.MDB):*.MDB";
    s.FilterIndex = 2;
    s.Flags = 0x60 | 0x8;
    EXPECT_TRUE(f.VBGetSaveFileName(s));
    EXPECT_EQ(s.FileName, "/data/NEW.MDB");
    EXPECT_EQ(s.FileTitle, "NEW.MDB");
    // The whole filter list is replaced by the chosen pair, caption and pattern with a NUL
    // character between them. FilterIndex counts from 1, so 2 picks the Access pair, here written
    // with a colon.
    EXPECT_EQ(s.Filter, QString("Access (*.MDB)") + QChar(0) + "*.MDB");
    EXPECT_EQ(s.FilterIndex, 2);
    // Of the 0x68 passed in, 0x8 comes back and 0x60 does not; 0x2 and 0x4 are added, which makes
    // 0x0E.
    EXPECT_EQ(s.Flags, 0x8 | 0x2 | 0x4);

    FileDialogArgs o;
    o.ReadOnly = true;
    o.HideReadOnly = true;
    EXPECT_TRUE(f.VBGetOpenFileName(o));
    EXPECT_EQ(o.Flags, 0x1000 | 0x1 | 0x4);
    EXPECT_EQ(o.FileTitle, "IN.CSV");

    // This is an ASSERT because the lines below index both requests and would read past the list
    // if one were absent.
    ASSERT_EQ(d.fileRequests.size(), 2);
    const qz::FileRequest& r = d.fileRequests[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.fileName, "GENERICO.MDB");
    EXPECT_EQ(r.initDir, "/prog/");
    EXPECT_EQ(r.title, "Scegliere il nome dell'archivio");
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_FALSE(d.fileRequests[1].save);
    EXPECT_TRUE(d.fileRequests[1].mustExist);

    d.answerFile("/x/y.csv");
    QString name = "EXPPLU.CSV";
    // The short form takes the proposed name by reference and overwrites it with the chosen path.
    EXPECT_TRUE(f.VBGetSaveFileName(name, "/prog/", "EXPORT PLU"));
    EXPECT_EQ(name, "/x/y.csv");
}

TEST(FileOpenSave, SharedInstanceIsCreatedOnce)
{
    // This holds only while no earlier test in the same process has called dialogoFile(), because
    // the shared instance outlives the test that creates it.
    EXPECT_FALSE(qz::DialogoFile);
    clsFileOpenSave& a = dialogoFile();
    clsFileOpenSave& b = dialogoFile();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(qz::DialogoFile.get(), &a);
}

namespace {
// Runs `act` on the file dialog once it is showing.
void onDialog(std::function<void(QFileDialog*)> act)
{
    // A zero timer fires when an event loop next runs, which here is the dialog's own modal loop.
    // The callback is copied into the lambda because onDialog returns before it runs; locals it
    // captures by reference must live until the dialog closes.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(dlg);
    });
}
} // namespace

TEST(FileOpenSave, RealDialogTakesTheRequest)
{
    QTemporaryDir dir;
    QFile(dir.filePath("NODOT")).open(QIODevice::WriteOnly);
    qz::FileRequest r;
    r.save = true;
    r.fileName = "GENERICO.MDB";
    r.initDir = dir.path();
    r.title = "Scegliere il nome dell'archivio";
    r.filter = "All (*.*)| *.*|Access (*.MDB)|*.MDB";
    r.filterIndex = 2;
    QStringList filters;
    QString selected, title, directory;
    bool nonNative = false;
    onDialog([&](QFileDialog* d) {
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        title = d->windowTitle();
        directory = d->directory().absolutePath();
        // Only Qt's own dialog has the child widgets that the pattern test looks up; a native one
        // would not offer them.
        nonNative = d->testOption(QFileDialog::DontUseNativeDialog);
        // NEW.MDB does not exist in the folder, so accepting the save has no overwrite to confirm.
        d->selectFile(dir.filePath("NEW.MDB"));
        // QFileDialog makes accept() protected while QDialog has it public. The cast gets past
        // that, and the virtual call still runs QFileDialog's version.
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(qz::mostraDialogoFile(r), dir.filePath("NEW.MDB"));
    EXPECT_EQ(filters, (QStringList{"All (*)", "Access (*.MDB)"}));
    EXPECT_EQ(selected, "Access (*.MDB)");
    EXPECT_EQ(title, r.title);
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(nonNative);

    r.save = false;
    onDialog([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(qz::mostraDialogoFile(r), QString());
}

namespace {
// The names the dialog's list offers in its folder (enabled entries).
QStringList offerti(QFileDialog* d)
{
    auto* modello = d->findChild<QFileSystemModel*>();
    if (!modello)
        return {};
    const QModelIndex cartella = modello->index(d->directory().absolutePath());
    QStringList nomi;
    for (int i = 0; i < modello->rowCount(cartella); ++i) {
        const QModelIndex x = modello->index(i, 0, cartella);
        // By default QFileSystemModel keeps files that fail the name filter in its rows and merely
        // disables them, so counting rows alone would list every file.
        if (modello->flags(x) & Qt::ItemIsEnabled)
            nomi << modello->fileName(x);
    }
    // The sort goes by character code, capitals before small letters, which is why "NODOT" comes
    // before "b.csv" in the expected list.
    nomi.sort();
    return nomi;
}
} // namespace

// An open question with a proposed pattern, as the imports and the logo
// sender ask: the pattern stands in the name box and lists only its files,
// whatever their case; the list of types reads "All (*.*)" and, chosen,
// offers every file, also one without a dot.
TEST(FileOpenSave, AProposedPatternListsItsFilesUnderTheFilterAsWritten)
{
    QTemporaryDir dir;
    for (const char* n : {"A.CSV", "b.csv", "C.TXT", "NODOT"})
        QFile(dir.filePath(n)).open(QIODevice::WriteOnly);
    qz::FileRequest r;
    r.save = false;
    r.mustExist = true;
    r.fileName = "*.CSV";
    r.initDir = dir.path();
    r.title = "SELEZIONE FILE ARTICOLI";
    r.filter = "All (*.*)| *.*";
    r.filterIndex = 1;
    QString tipo, nome;
    QStringList proposti, tutti;
    onDialog([&](QFileDialog* d) {
        auto* tipi = d->findChild<QComboBox*>("fileTypeCombo");
        auto* casella = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(tipi && casella);
        tipo = tipi->currentText();
        nome = casella->text();
        // The model reads the folder in a background thread, so the list may still be empty when
        // the dialog opens. Waiting for at least two names lets a surplus one end the wait too and
        // then fail the exact comparison.
        qztest::attendiFinche([&] { return offerti(d).size() >= 2; });
        proposti = offerti(d);
        // The user picks the type.
        tipi->activated(0);
        // The signal is emitted by hand because QComboBox sends activated only for a user's
        // choice, not for an index set in code. The wait then lasts until the wider filter has
        // enabled all four files.
        qztest::attendiFinche([&] { return offerti(d).size() >= 4; });
        tutti = offerti(d);
        d->reject();
    });
    EXPECT_EQ(qz::mostraDialogoFile(r), QString());
    EXPECT_EQ(tipo, "All (*.*)");
    EXPECT_EQ(nome, "*.CSV");
    EXPECT_EQ(proposti, (QStringList{"A.CSV", "b.csv"}));
    EXPECT_EQ(tutti, (QStringList{"A.CSV", "C.TXT", "NODOT", "b.csv"}));
}
