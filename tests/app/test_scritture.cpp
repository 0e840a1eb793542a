// Every file the programs write, on a disk that has no room for it: the old
// file stays byte for byte, the reason is told in Italian and nothing is
// reported as done. The writers are listed once, below; each case of room
// (a file size limit below and above 16 KB, a full file system) runs them all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <functional>
#include <optional>

#include "conversione_vestra.h"
#include "database.h"
#include "db.h"
#include "esportaplu.h"
#include "helper_archivio.h"
#include "helper_ftpserver.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "paths.h"
#include "report.h"
#include "scrittura.h"
#include "state.h"
#include "testsupport.h"
#include "totali_comune.h"

namespace {

// Valid for every writer, the settings file too.
const QByteArray kVecchio("VECCHIO=il contenuto di prima\r\n");

// What a writer said: done or not, and the words the user got.
struct Esito {
    // An outcome that nobody filled in counts as a failure.
    bool fatto = false;
    QString parole;
};

Esito daMotivo(bool fatto, const QString& motivo) { return {fatto, motivo}; }

// Only db::Error becomes an outcome; another exception passes through and fails the test.
Esito daEccezione(const std::function<void()>& azione)
{
    try {
        azione();
    } catch (const qz::db::Error& e) {
        return {false, e.testo()};
    }
    return {true, {}};
}

// Each colour is computed from the pixel's position, so every run writes the same picture.
QImage tela(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    return img;
}

// ASSERT_ macros need a function returning void and leave only this helper: the caller goes on
// after a failure here. The file is closed, and so flushed, when f goes out of scope.
void scrivi(const QString& percorso, const QByteArray& byte)
{
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(byte), byte.size());
}

void copiaProgramma(const QString& nome, const QString& cartella)
{
    const QString destinazione = cartella + u'/' + nome;
    // QFile::copy refuses to replace an existing file, so an earlier copy has to go first.
    QFile::remove(destinazione);
    ASSERT_TRUE(QFile::copy(qztest::binDir() + u'/' + nome, destinazione)) << nome.toStdString();
    QFile::setPermissions(destinazione, QFile::permissions(destinazione) | QFileDevice::ExeOwner);
}

// One writer: the file it replaces (relative to the folder it is given),
// what it needs there beforehand, and the write itself.
struct Scrittore {
    const char* nome;
    QString file;
    // Left empty when the writer needs nothing. It runs before the room is taken away, so its
    // input files are written in full.
    std::function<void(const QString& cartella)> prepara;
    std::function<Esito(const QString& cartella)> scrivi;
    bool aggiunta = false; // appends: the old file must stay as it was, nothing glued to it
};

// Sets up an archive and an FTP server holding the data the writers need, lists the writers in
// scrittori, and puts each through the same cycle in provaTutti. The tests differ only in how they
// take the room away.
class Scritture : public ::testing::Test {
protected:
    qztest::ArchivioProva db;
    qztest::FtpServer ftp;
    bool ftpAvviato = false;

    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        // A server that doesn't start isn't a failure: scrittori then leaves out the download and
        // the other writers still run.
        ftpAvviato = ftp.avvia();
        for (int cod = 1; cod <= 400; ++cod)
            db.inserisci(db.tabellaBanco("PLU_"), {{"Cod", cod}, {"Descrizione1", "ARTICOLO " + QString::number(cod)}});
        const QString figura = db.cartella.file("figura.bin");
        scrivi(figura, QByteArray(90000, 'p'));
        // Stored under number 7, the one the writer "picture from the database" asks for.
        qz::SALVA_IMMAGINE_DB(7, figura, false);
        ftp.scrivi("THMT/ANI001.BIN", QByteArray(90000, 'f'));
    }

    // Each output has to be larger than the highest limit, 40000 bytes. A smaller one would fit,
    // the write would succeed and provaTutti would report it. The lambdas use the fixture's
    // members, so the list must not outlive the fixture.
    QList<Scrittore> scrittori()
    {
        const auto immagine = tela(200, 150);
        QList<Scrittore> l;
        l << Scrittore{"the writer itself", "X.DAT", {}, [](const QString& c) {
                           QString motivo;
                           return daMotivo(qz::scriviFileIntero(c + "/X.DAT", QByteArray(90000, 'x'), &motivo), motivo);
                       }};
        l << Scrittore{"settings file", "ORBCFG.INI", {}, [this](const QString& c) {
                           qz::setProgramFolder(c);
                           // SCRIVI_INI returns only a bool. The words are taken from the
                           // questions put to the user, and counting those already there keeps out
                           // the ones of earlier writers.
                           const int prima = static_cast<int>(db.domande.asked.size());
                           const bool fatto = qz::SCRIVI_INI("NOME_PUBBLICITA", QString(90000, 'A'));
                           // Put back at once, because the program folder is shared by the whole
                           // process and later writers would otherwise work in this one.
                           qz::setProgramFolder(db.cartella.path());
                           return Esito{fatto, db.domande.asked.mid(prima).join(" / ")};
                       }};
        l << Scrittore{"log line", "LOG_TX.TXT", {}, [](const QString& c) {
                           QString motivo;
                           return daMotivo(qz::appendLogLine(c + "/LOG_TX.TXT", QByteArray(90000, 'l'), &motivo), motivo);
                       },
                       true};
        l << Scrittore{"picture from the database", "ANI007.BMP", {}, [](const QString& c) {
                           return daEccezione([&] { qz::ESTRAI_IMMAGINE_DB(7, c + "/ANI007.BMP", false); });
                       }};
        l << Scrittore{"BMP of a picture", "ANI001.BMP", {}, [immagine](const QString& c) {
                           QString motivo;
                           return daMotivo(qz::SCRIVI_BMP(immagine, c + "/ANI001.BMP", &motivo), motivo);
                       }};
        // The raw input is 200 * 150 * 2 = 60000 bytes, well above the 40000 limit.
        l << Scrittore{"display file", "ANI001.BIN",
                       [](const QString& c) { scrivi(c + "/TEMP.bin", QByteArray(200 * 150 * 2, 'b')); },
                       [](const QString& c) {
                           QString motivo;
                           return daMotivo(qz::SCRIVI_IMMAGINE_BIN(c + "/ANI001.BIN", 200, 150, 1, c + "/TEMP.bin",
                                                                   nullptr, &motivo),
                                           motivo);
                       }};
        l << Scrittore{"BMP of a display file", "ANI002.BMP",
                       [](const QString& c) { scrivi(c + "/ANI002.BIN", QByteArray(6 + 200 * 150 * 2, 'b')); },
                       [](const QString& c) {
                           QString motivo;
                           return daMotivo(qz::CONVERTI_IN_BMP(nullptr, c + "/ANI002.BIN", c + "/ANI002.BMP", 200, 150,
                                                               &motivo),
                                           motivo);
                       }};
        l << Scrittore{"PLU export", "EXPPLU.CSV", {}, [](const QString& c) {
                           return daEccezione([&] { qz::scriviEsportaPlu(*qz::Archivio.DB, 1, c + "/EXPPLU.CSV"); });
                       }};
        // The rows have 4 values for 9 columns, so five fields stay empty. A line is 8 + 21 + 2 +
        // 5 + 5 bytes plus CR LF, 43 in all, and 2000 of them make 86000 bytes.
        l << Scrittore{"totals export", "VENDUTO_PLU.CSV", {}, [](const QString& c) {
                           QList<QStringList> righe;
                           for (int i = 0; i < 2000; ++i)
                               righe << QStringList{QString::number(i), "ARTICOLO", "1", "2,50"};
                           return daEccezione([&] { qz::scriviCsvTotali(c + "/VENDUTO_PLU.CSV", qz::colonneCsvPlu(), righe); });
                       }};
        l << Scrittore{"report", "QZREP.pdf", {}, [](const QString& c) {
                           QStringList righe;
                           for (int i = 0; i < 2000; ++i)
                               righe << "RIGA DEL REPORT NUMERO " + QString::number(i);
                           return daEccezione([&] { qz::scriviReportPdf("TITOLO", "INTESTAZIONE", 0, righe, c + "/QZREP.pdf"); });
                       }};
        if (ftpAvviato)
            l << Scrittore{"download", "ANI001.BIN", {}, [this](const QString& c) {
                               qz::FtpClient client;
                               client.imposta(ftp.host(), ftp.porta(), "admin", ftp.password());
                               // The download is tried only after the change of folder worked; if
                               // either step fails, errore() gives the reason.
                               const bool fatto = client.cambiaCartella("THMT") && client.ricevi(c + "/ANI001.BIN", "ANI001.BIN");
                               return Esito{fatto, client.errore()};
                           }};
        // RASTEL writes beside itself: the program goes into the folder.
        l << Scrittore{"RASTEL", "FOTO.BIN",
                       [](const QString& c) {
                           // Both programs, the APPOGGIO folder and the source picture have to be
                           // in place before rastel is started.
                           copiaProgramma("rastel", c);
                           copiaProgramma("pixpack", c);
                           QDir(c).mkdir("APPOGGIO");
                           QImage(tela(64, 48)).save(c + "/FOTO.PNG", "PNG");
                       },
                       [](const QString& c) {
                           QProcess p;
                           p.setProgram(c + "/rastel");
                           p.setArguments({"FOTO.PNG", "FOTO.BIN", "200", "150"});
                           // Error output is merged in, so a message is caught whichever stream it
                           // is written to.
                           p.setProcessChannelMode(QProcess::MergedChannels);
                           p.start();
                           // Waits without a time limit: a rastel that hung would hang the test
                           // too.
                           p.waitForFinished(-1);
                           const QString uscita = QString::fromLocal8Bit(p.readAll());
                           // Silence counts as success and any output as the reason for a failure;
                           // the exit code isn't looked at.
                           return Esito{uscita.isEmpty(), uscita};
                       }};
        return l;
    }

    // Runs every writer in folder `cartella`, each under `stretta` (which
    // takes the room away and gives it back when its result goes).
    void provaTutti(const QString& cartella, const std::function<std::shared_ptr<void>()>& stretta)
    {
        for (const Scrittore& s : scrittori()) {
            SCOPED_TRACE(s.nome);
            const QString file = cartella + u'/' + s.file;
            // Written while there is still room, and before prepara, so the old file is whole when
            // the attempt starts.
            scrivi(file, kVecchio);
            if (s.prepara)
                s.prepara(cartella);
            // Declared outside the block so that it outlives the shortage and can be checked
            // afterwards.
            Esito esito;
            {
                // The result needs a name: an unnamed one would be destroyed at the end of this
                // statement, giving the room back before the write.
                auto senzaSpazio = stretta();
                esito = s.scrivi(cartella);
            }
            // All the checks run after the room is back, so the shortage can't disturb them.
            EXPECT_EQ(qztest::ProgramFolder::leggiFile(file), kVecchio);
            EXPECT_FALSE(esito.fatto);
            // The reason must name the lack of disk space, and the next check rejects a text that
            // calls the error unknown.
            EXPECT_TRUE(esito.parole.contains("Spazio su disco insufficiente")) << esito.parole.toStdString();
            EXPECT_FALSE(esito.parole.contains("sconosciuto")) << esito.parole.toStdString();
            // No temporary is left beside it.
            EXPECT_EQ(QDir(cartella).entryList({"." + s.file + ".*"}, QDir::AllEntries | QDir::Hidden), QStringList());
            // With room again the same writer works (and appends whole lines).
            const Esito dopo = s.scrivi(cartella);
            // An appending writer is judged by the exact content instead. The old line followed by
            // a single new one shows that the failed attempt left no bytes behind.
            if (!s.aggiunta) {
                EXPECT_TRUE(dopo.fatto) << dopo.parole.toStdString();
                EXPECT_NE(qztest::ProgramFolder::leggiFile(file), kVecchio);
            } else {
                EXPECT_EQ(qztest::ProgramFolder::leggiFile(file), kVecchio + QByteArray(90000, 'l') + "\r\n");
            }
            // The folder serves all writers and some share a file name: ANI001.BIN is the target
            // of both the display file and the download.
            QFile::remove(file);
        }
    }
};

// With a limit of 4000 a file written in 16 KB blocks can't complete even its first block. With
// 40000 two blocks fit (32768 bytes) and the third, which would reach 49152, fails, so the error
// comes after part of the data is already out.
TEST_F(Scritture, ASizeLimitLeavesEveryOldFileWhole)
{
    if (!ftpAvviato)
        std::cerr << "FTP server not started, the download is left out: " << ftp.errore().toStdString() << "\n";
    for (const rlim_t limite : {rlim_t(4000), rlim_t(40000)}) {
        SCOPED_TRACE(limite);
        // Each limit gets its own folder, so nothing prepared for the first is found by the
        // second.
        const QString cartella = db.cartella.file("LIMITE" + QString::number(limite));
        ASSERT_TRUE(QDir().mkpath(cartella));
        // Called once for each writer, so each gets a fresh limit that ends with its own attempt.
        provaTutti(cartella, [limite] { return std::make_shared<qztest::FileSizeLimit>(limite); });
    }
}

TEST_F(Scritture, AFullFileSystemLeavesEveryOldFileWhole)
{
    qztest::FileSystemProva fs;
    // A machine where the small file system can't be set up skips this test and shows the reason.
    if (!fs.ok())
        GTEST_SKIP() << fs.perche().toStdString();
    provaTutti(fs.path(), [&fs]() -> std::shared_ptr<void> {
        // EXPECT rather than ASSERT, because this lambda returns a value and ASSERT needs a void
        // function.
        EXPECT_TRUE(fs.riempi());
        // A shared_ptr runs its deleter even for a null pointer, unlike a unique_ptr. Here the
        // deleter alone matters: it empties the file system when provaTutti drops the result.
        return std::shared_ptr<void>(nullptr, [&fs](void*) { fs.svuota(); });
    });
}

} // namespace
