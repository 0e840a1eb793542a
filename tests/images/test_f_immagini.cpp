// The PLU picture window against a scale of the tests' own and a real FTP
// server: choosing the scale, listing, upload through the real converter,
// download, stop, deletion and the display commands.
#include "helper_finestre.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ask.h"
#include "database.h"
#include "ini.h"
#include "f_immagini.h"
#include "link.h"
#include "menuprincipale.h"
#include "registra_immagini.h"
#include "uclistaimmaggini.h"

using namespace imgtest;
using qz::F_IMMAGINI;

namespace {

// The exact question that the upload button asks. Two tests look for it in the recorded questions,
// and one of them compares whole lists, so a change of wording in the window has to be repeated
// here.
const QString kConferma = QStringLiteral("Confermi l'Upload delle immagini selezionate?");

class FinestraPlu : public FinestraProva {
protected:
    // The caller owns the window, which is destroyed when the test's local variable goes or is
    // reset. Loading is checked with EXPECT, so a window that did not finish loading is still
    // returned and the test goes on to its own checks.
    std::unique_ptr<F_IMMAGINI> apri()
    {
        auto w = std::make_unique<F_IMMAGINI>();
        w->show();
        EXPECT_TRUE(caricata(*w));
        return w;
    }
    // Ticks the cells through the grid's own setter, without mouse events. The cell number is also
    // the picture code: cell 3 holds what salvaImmagine stored as 3, and its upload is named
    // ANI003.BIN.
    void seleziona(F_IMMAGINI& w, std::initializer_list<int> celle)
    {
        for (int k : celle)
            w.LISTIMG()->setSelezionato(k, true);
    }
};

} // namespace

TEST_F(FinestraPlu, OpeningChoosesScaleOneAndOffersTheListing)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("  GESTIONE IMMAGINI VESTRA"));
    EXPECT_EQ(w->TXT(0)->text(), "1");
    EXPECT_EQ(w->TXT(1)->text(), scala.host());
    EXPECT_TRUE(db.domande.asked.contains(QStringLiteral("CARICO LISTA IMMAGINI NELLA BILANCIA?")));
    EXPECT_EQ(qz::BilanciaCorrente.ID, 1);
    EXPECT_EQ(qz::BilanciaCorrente.Barcode, QStringLiteral("2CCCCC0TTTTT"));
    // The expected port is the one the test scale listens on, so choosing scale 1 also prepared
    // the link settings that later transfers use.
    EXPECT_EQ(qz::Connessione.Porta, QString::number(scala.porta()));
    EXPECT_EQ(scala.connessioni(), 0); // "No": nothing was listed
    EXPECT_TRUE(w->Cmd(3)->isHidden());
    EXPECT_TRUE(w->Cmd(4)->isHidden());
    EXPECT_TRUE(w->FrameStop()->isHidden());
    EXPECT_EQ(w->LISTA()->headerItem()->text(0), QStringLiteral("SULLA BILANCIA"));
    EXPECT_EQ(w->LISTIMG()->numeroCelle(), 100);

    // Without scale 1 the boxes stay empty and nothing is asked.
    w.reset();
    // The question recorded at the first opening must go, otherwise the isEmpty check below would
    // fail on it.
    db.domande.asked.clear();
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM BILANCE WHERE ID = 1"));
    w = apri();
    EXPECT_TRUE(w->TXT(0)->text().isEmpty());
    EXPECT_TRUE(w->TXT(1)->text().isEmpty());
    EXPECT_TRUE(db.domande.asked.isEmpty());
}

TEST_F(FinestraPlu, TheCodeBoxChoosesAScaleOnEnter)
{
    // Code 2000 marks the upper limit: it is accepted and loaded, while 2001 in the table below is
    // refused as too large.
    aggiungiBilancia(7, QStringLiteral("10.1.2.7"), 1001);
    aggiungiBilancia(2000, QStringLiteral("10.1.2.200"), 1001);
    auto w = apri();
    // When messaggio is set, that text is expected and ip is not compared. When it is null, an
    // empty codice means that the scale does not exist, and a filled one means a choice without
    // messages. id is the scale that must be current afterwards.
    struct Caso { const char* testo; const char* messaggio; const char* codice; const char* ip; int id; };
    // The rows share one window and their order matters, because a refused row expects the id left
    // by the last good one. After "7", both "abc" and "2001" still find 7; after "2000", the three
    // codes without a scale still find 2000.
    const Caso casi[] = {
        {"7", nullptr, "7", "10.1.2.7", 7},
        {"abc", "CODICE ERRATO!", "", "10.1.2.7", 7},
        {"2001", "CODICE TROPPO GRANDE!", "", "10.1.2.7", 7},
        {"2000", nullptr, "2000", "10.1.2.200", 2000},
        {"6,5", nullptr, "", "", 2000},            // 6 (halves to even): no such scale
        {"7,5", nullptr, "", "", 2000},            // 8: none either
        {"-99999", nullptr, "", "", 2000},
        {"1", nullptr, "1", "127.0.0.2", 1},
    };
    for (const Caso& c : casi) {
        db.domande.asked.clear();
        w->TXT(0)->setText(QString::fromLatin1(c.testo));
        // setText does not emit returnPressed, so Enter is simulated by emitting the signal
        // directly.
        Q_EMIT w->TXT(0)->returnPressed();
        // For "7" there is no message and codice is filled, so the expected text is empty and
        // matches an empty list of questions. For "6,5" codice is empty too, which selects "LA
        // BILANCIA NON ESISTE!".
        const QString atteso = c.messaggio ? QString::fromLatin1(c.messaggio)
                               : (QString::fromLatin1(c.codice).isEmpty() ? QStringLiteral("LA BILANCIA NON ESISTE!")
                                                                          : QString());
        EXPECT_EQ(db.domande.asked.join("|"), atteso) << c.testo;
        EXPECT_EQ(w->TXT(0)->text(), QString::fromLatin1(c.codice)) << c.testo;
        if (!c.messaggio) {
            EXPECT_EQ(w->TXT(1)->text(), QString::fromLatin1(c.ip)) << c.testo;
        }
        // A failed choice keeps the scale loaded before.
        EXPECT_EQ(qz::BilanciaCorrente.ID, c.id) << c.testo;
    }
    // The last row chose scale 1 again, so the link must have followed it back to the address of
    // the test scale.
    EXPECT_EQ(qz::Connessione.IP, scala.host());
}

TEST(ElencoBilancia, ListingLinesBecomeRows)
{
    struct Caso { const char* testo; QStringList righe; };
    // A row needs ANI, three digits and .BIN, in either case: ANI01, ANIabc and .BMP give nothing.
    // Text after a leading name stays in the row, and a last line without CRLF still counts. From
    // a long listing the bare file name is taken, while the directory ANI008.BIN is dropped.
    const Caso casi[] = {
        {"ANI001.BIN\r\nani002.bin\r\n", {"ANI001.BIN", "ani002.bin"}},
        {"ANI01.BIN\r\nANIabc.BIN\r\nANI001.BMP\r\n", {}},
        {"ANI001.BIN 1234\r\nANI003.BIN", {"ANI001.BIN 1234", "ANI003.BIN"}},
        {"-rw-r--r--   1 admin    admin      545286 Dec 17 20:00 ANI007.BIN\r\n"
         "drwxr-xr-x   2 admin    admin        4096 Dec 17 20:00 ANI008.BIN\r\n"
         "-rw-r--r--   1 admin    admin          10 Dec 17 20:00 readme.txt\r\n",
         {"ANI007.BIN"}},
        {"", {}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(F_IMMAGINI::righeElenco(QString::fromLatin1(c.testo)), c.righe) << c.testo;
    // Being listed is not enough to be downloaded. "ANI001.BIN 1234" is a valid row above but is
    // refused here, as are an empty name and names with a path separator, since the name is also
    // used for the local file in LIBRERIA.
    for (const char* nome : {"ANI001.BIN 1234", "../ANI001.BIN", "a/ANI001.BIN", "a\\b", ""})
        EXPECT_FALSE(F_IMMAGINI::nomeScaricabile(QString::fromLatin1(nome))) << nome;
    EXPECT_TRUE(F_IMMAGINI::nomeScaricabile(QStringLiteral("ANI001.BIN")));
}

TEST_F(FinestraPlu, UploadPutsTheConvertedSelectedPicturesBetweenRAndS)
{
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    salvaImmagine(db, 1, figura(tinta(64, 40, Qt::white)));
    salvaImmagine(db, 3, figura(tinta(64, 40, Qt::black)));
    salvaImmagine(db, 5, figura(tinta(64, 40, Qt::white)));
    QMutex mutex;
    QStringList alComando;
    // Each command reaching the scale is recorded with a sign telling whether ANI001.BIN is
    // already on the FTP server. "r-" followed by "s+" therefore proves that the file arrived
    // between the two commands. The callback and the test share the list, so both take the mutex.
    scala.suMessaggio([&](int, const QByteArray& m) {
        QMutexLocker l(&mutex);
        alComando << QString::fromLatin1(m) + (ftp.esiste("THMT/ANI001.BIN") ? "+" : "-");
    });
    auto w = apri();
    // A leftover file in WORKIMG shows, by its absence afterwards, that the folder is emptied
    // before the export.
    db.cartella.write(QStringLiteral("WORKIMG/VECCHIO.TXT"), "x");
    seleziona(*w, {1, 3});
    // The answer has to be ready before the click, because click() returns when the upload is
    // over. This is why the checks follow at once, with no waiting.
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();

    EXPECT_TRUE(db.domande.asked.contains(kConferma));
    for (const char* nome : {"THMT/ANI001.BIN", "THMT/ANI003.BIN"}) {
        const QByteArray bin = ftp.leggi(QString::fromLatin1(nome));
        // The size does not depend on the 64x40 source: 640 x 426 pixels of 2 bytes are 545280,
        // plus a 6 byte header. The header holds big-endian words: 0x0280 is 640, 0x01AA is 426,
        // and the last is 1.
        ASSERT_EQ(bin.size(), 545286) << nome;
        EXPECT_EQ(bin.left(6).toHex(), QByteArray("028001aa0001"));
    }
    // Word 0 is counted after the header, whose own first word would be 0x0280. White gives 0xFFFF
    // and black 0x0000, so the two files also prove that each name carries its own picture.
    EXPECT_EQ(parola(ftp.leggi("THMT/ANI001.BIN"), 0), 0xFFFF);
    EXPECT_EQ(parola(ftp.leggi("THMT/ANI003.BIN"), 0), 0x0000);
    // Picture 5 is stored but not ticked, so it must not reach the scale.
    EXPECT_FALSE(ftp.esiste("THMT/ANI005.BIN"));
    EXPECT_FALSE(QFileInfo::exists(db.cartella.file("WORKIMG/VECCHIO.TXT")));
    {
        QMutexLocker l(&mutex);
        EXPECT_EQ(alComando, QStringList({"r-", "s+"}));
    }
    // Both conversions come before the scale's FTP server is started, and log off comes before the
    // server is stopped.
    EXPECT_TRUE(inOrdine(w->storiaStato(),
                         {"CANCELLO IMMAGINI NELLA CARTELLA WORKIMG", "ESPORTAZIONE IMMAGINI NELLA CARTELLA WORKIMG",
                          "CONVERSIONE DI ANI001.BMP", "CONVERSIONE DI ANI003.BMP", "AVVIO SERVER FTP SULLA BILANCIA",
                          "LOG ON", "UPLOAD IMMAGINE ANI001.BIN", "UPLOAD IMMAGINE ANI003.BIN", "LOG OFF",
                          "STOP SERVER FTP SULLA BILANCIA", "UPLOAD CONCLUSO"}))
        << w->storiaStato().join("|").toStdString();
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD CONCLUSO");
    EXPECT_TRUE(w->FrameStop()->isHidden());
    EXPECT_FALSE(w->inCorso());
}

using UploadPluGuasto = UploadGuasto;

// UploadPluGuasto is an alias of the shared fixture. It gives this window a suite name of its own,
// under which the failure cases can be instantiated separately.
TEST_P(UploadPluGuasto, TheUserIsToldWhatFailedAndNothingIsReportedDone)
{
    provaUpload<F_IMMAGINI>(1, 5, QStringLiteral("ANI001.BIN"));
}

// Makes one test for each entry of kGuasti, with nomeGuasto supplying the readable part of its
// name.
INSTANTIATE_TEST_SUITE_P(Guasti, UploadPluGuasto, ::testing::ValuesIn(kGuasti), nomeGuasto);

TEST_F(FinestraPlu, StopDuringTheTransferStillLogsOffAndSendsS)
{
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::white)));
    salvaImmagine(db, 2, figura(tinta(8, 8, Qt::white)));
    auto w = apri();
    seleziona(*w, {1, 2});
    // Starts as true so that the test fails if the awaited status never arrives and close() is not
    // tried.
    bool chiusa = true;
    // The status signal serves as a hook into the running job: the lambda runs while click()
    // further down has not yet returned.
    QObject::connect(w.get(), &qz::FinestraImmagini::statoCambiato, w.get(), [&](const QString& s) {
        if (s == QStringLiteral("UPLOAD IMMAGINE ANI001.BIN")) {
            chiusa = w->close(); // refused while the job runs
            // The zero timer puts the Stop click off until events are next processed, after this
            // slot has returned. The first file is already being sent by then and is completed;
            // the second is not started.
            QTimer::singleShot(0, w->CmdStop(), &QPushButton::click);
        }
    });
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_FALSE(chiusa);
    EXPECT_TRUE(ftp.esiste("THMT/ANI001.BIN"));
    EXPECT_FALSE(ftp.esiste("THMT/ANI002.BIN"));
    // An interrupted upload must still send "s", or the scale would be left with its FTP server
    // running.
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>({"r", "s"}));
    // Not every file went: no word of success.
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD INTERROTTO: INVIATI 1 FILE SU 2");
}

// "USCITA" during an upload: every window is asked first, none is closed,
// and the user reads why QZ stays open.
TEST_F(FinestraPlu, ExitDuringTheUploadClosesNoWindowAndSaysWhy)
{
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::white)));
    salvaImmagine(db, 2, figura(tinta(8, 8, Qt::white)));
    // The main window can create the picture windows only after they are registered, so this comes
    // before mostraFinestra.
    qz::REGISTRA_IMMAGINI();
    qz::MENUPRINCIPALE m;
    m.show();
    // The advertising window first: the main window meets it before the busy one.
    QPointer<QWidget> pubblicita = m.mostraFinestra(qz::Finestra::F_PUBBLICITA);
    ASSERT_NE(pubblicita, nullptr);
    auto* w = qobject_cast<F_IMMAGINI*>(m.mostraFinestra(qz::Finestra::F_IMMAGINI));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(caricata(*w));
    seleziona(*w, {1, 2});
    bool chiusa = true;
    QStringList detti;
    QObject::connect(w, &qz::FinestraImmagini::statoCambiato, w, [&](const QString& s) {
        if (s == QStringLiteral("UPLOAD IMMAGINE ANI001.BIN")) {
            // Remembers how many questions came before, such as the upload confirmation, so that
            // detti holds just what close() caused.
            const qsizetype prima = db.domande.asked.size();
            chiusa = m.close();
            detti = db.domande.asked.mid(prima);
            // Stops the job after the refused exit, so that the upload ends and click() below can
            // return.
            QTimer::singleShot(0, w->CmdStop(), &QPushButton::click);
        }
    });
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_FALSE(chiusa);
    // The title appears here without the two leading spaces that the window's own title has, so
    // the message must trim it.
    EXPECT_EQ(detti, QStringList{"QZ NON SI CHIUDE: la finestra \"GESTIONE IMMAGINI VESTRA\" ha un lavoro in corso.\n"
                                 "Attenderne la fine o interromperlo, poi riprovare."});
    EXPECT_TRUE(pubblicita && pubblicita->isVisible());
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.area()->subWindowList().size(), 2);
    // A refused exit must leave the database open too, since the windows that stay open still work
    // on it.
    EXPECT_TRUE(qz::Archivio.DB != nullptr);
}

TEST_F(FinestraPlu, StopDuringTheExportEndsWithoutTouchingTheScale)
{
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::white)));
    auto w = apri();
    seleziona(*w, {1});
    // Stop is queued as soon as the export is announced, so the export has to process events
    // before the scale is contacted. No FTP server is started in this test: the job must end
    // earlier, with a status that carries no file count.
    QObject::connect(w.get(), &qz::FinestraImmagini::statoCambiato, w.get(), [&](const QString& s) {
        if (s == QStringLiteral("ESPORTAZIONE IMMAGINI NELLA CARTELLA WORKIMG"))
            QTimer::singleShot(0, w->CmdStop(), &QPushButton::click);
    });
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD INTERROTTO");
    EXPECT_TRUE(w->FrameStop()->isHidden());
    EXPECT_EQ(scala.connessioni(), 0);
    // With the job over, the window accepts closing again, unlike in the middle of an upload.
    EXPECT_TRUE(w->close());
}

TEST_F(FinestraPlu, OfflineTheUploadOnlyConvertsAndTheDisplayCommandsSendNothing)
{
    puntaBilancia(1, QStringLiteral("127.0.0.1"), 1001);
    salvaImmagine(db, 4, figura(tinta(8, 8, Qt::black)));
    auto w = apri();
    seleziona(*w, {4});
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD CONCLUSO");
    // The converted file stays in WORKIMG at full size: offline, the upload is complete once the
    // conversion is done.
    EXPECT_EQ(QFileInfo(db.cartella.file("WORKIMG/ANI004.BIN")).size(), 545286);
    // Stop and start still show their status texts offline, although no connection is opened.
    w->Cmd(1)->click();
    EXPECT_EQ(w->LINFO()->text(), "STOP SERVER FTP SULLA BILANCIA");
    w->Cmd(2)->click();
    EXPECT_EQ(w->LINFO()->text(), "AVVIA SERVER FTP SULLA BILANCIA");
    EXPECT_EQ(scala.connessioni(), 0);
}

TEST_F(FinestraPlu, ChecksBeforeATransfer)
{
    auto w = apri();
    struct Caso { int id; const char* ip; const char* messaggio; };
    const Caso casi[] = {{0, "127.0.0.2", "Numero bilancia non inserito!"},
                         {1, "127.0.0", "IP NON CORRETTO!"},
                         {1, "abc", "IP NON CORRETTO!"}};
    for (const Caso& c : casi) {
        // Listing (0) and upload (5) share the same checks. The list compared below holds the
        // error alone, so a bad scale or address is reported before the upload asks for
        // confirmation.
        for (int cmd : {0, 5}) {
            db.domande.asked.clear();
            qz::BilanciaCorrente.ID = static_cast<int16_t>(c.id);
            w->TXT(1)->setText(QString::fromLatin1(c.ip));
            w->Cmd(cmd)->click();
            EXPECT_EQ(db.domande.asked, QStringList{QString::fromLatin1(c.messaggio)}) << c.ip << cmd;
        }
    }
    EXPECT_EQ(scala.connessioni(), 0);

    // A scale that refuses the connection.
    qz::BilanciaCorrente.ID = 1;
    w->TXT(1)->setText(QStringLiteral("127.0.0.2"));
    // Takes a port on which nothing listens, so the address passes the checks and the failure
    // comes from the connection itself.
    qz::Connessione.Porta = QString::number(qztest::FakeScale::portaLibera());
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_EQ(db.domande.asked, QStringList({kConferma, "Impossibile connettersi alla bilancia!"}));
    EXPECT_NE(w->LINFO()->text(), "UPLOAD CONCLUSO");
    EXPECT_TRUE(w->FrameStop()->isHidden());

    // Another job holds the link: nothing starts.
    puntaBilancia(1, scala.host(), scala.porta());
    // Choosing scale 1 again reloads the link settings from the database and so replaces the
    // unusable port set above.
    w->TXT(0)->setText("1");
    Q_EMIT w->TXT(0)->returnPressed();
    {
        // Holds the link until the end of this block. The start command is refused at once,
        // whereas the upload asks for confirmation first and is refused after it, which gives the
        // three entries expected below.
        qz::LinkJob altro;
        ASSERT_TRUE(altro.ok());
        db.domande.asked.clear();
        w->Cmd(2)->click();
        db.domande.answer(qz::vbYes);
        w->Cmd(5)->click();
        EXPECT_EQ(db.domande.asked, QStringList({"Collegamento occupato da un'altra operazione!", kConferma,
                                                 "Collegamento occupato da un'altra operazione!"}));
    }
    EXPECT_EQ(scala.connessioni(), 0);
    // The link is free again here, so the same command now reaches the scale as "r", and the stop
    // command as "s".
    w->Cmd(2)->click();
    w->Cmd(1)->click();
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>({"r", "s"}));
    EXPECT_EQ(w->LINFO()->text(), "STOP SERVER FTP SULLA BILANCIA");
}

TEST_F(FinestraPlu, TheListingFeedsTheDownloadIntoLibreria)
{
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    // A full picture of one colour: 640 x 426 pixels with the word 0xF800. The text file next to
    // it must not show up among the rows.
    ftp.scrivi("THMT/ANI002.BIN", fileBin(640, 426, 1, 0xF800, 640 * 426));
    ftp.scrivi("THMT/LEGGIMI.TXT", "x");
    auto w = apri();
    w->Cmd(0)->click();
    // Unlike the upload, the listing is still running when click() returns, so its end has to be
    // awaited before reading the rows.
    ASSERT_TRUE(qztest::attendiFinche([&] { return !w->inCorso(); }));
    EXPECT_EQ(w->LINFO()->text(), "RICHIESTA FILE COMPLETATA");
    ASSERT_EQ(w->righeLista(), QStringList{"ANI002.BIN"});

    db.cartella.write("LIBRERIA/VECCHIO.BMP", "x");
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w->Cmd(9)->click();
    EXPECT_EQ(db.domande.asked.value(0),
              QStringLiteral("Attenzione perdi tutte le immagini gia' caricate!\r\nProseguo?"));
    EXPECT_EQ(db.cartella.read("LIBRERIA/ANI002.BIN"), ftp.leggi("THMT/ANI002.BIN"));
    const QImage bmp(db.cartella.file("LIBRERIA/ANI002.BMP"));
    ASSERT_EQ(bmp.size(), QSize(640, 426));
    // The top five bits of the word end up in blue: 0xF800 >> 11 is 31, and 31 << 3 is 0xF8. The
    // last pixel is read, so a picture cut short would be noticed as well.
    EXPECT_EQ(bmp.pixel(639, 425) & 0xFFFFFF, 0x0000F8u);
    EXPECT_FALSE(QFileInfo::exists(db.cartella.file("LIBRERIA/VECCHIO.BMP")));
    EXPECT_EQ(w->LINFO()->text(), "DOWNLOAD CONCLUSO");
    EXPECT_TRUE(inOrdine(w->storiaStato(), {"AVVIO SERVER FTP SULLA BILANCIA", "LOG ON",
                                            "DOWNLOAD DEL FILE: ANI002.BIN", "LOG OFF",
                                            "STOP SERVER FTP SULLA BILANCIA", "CANCELLO LIBRERIA",
                                            "CONVERTO FILE: ANI002.BIN", "DOWNLOAD CONCLUSO"}));
    // No entry named LIBRERIA_ plus a suffix may remain beside the real folder once the download
    // is over.
    EXPECT_EQ(QDir(db.cartella.path()).entryList({"LIBRERIA_*"}, QDir::AllEntries), QStringList());
    // Listing and download each start and stop the scale's FTP server, hence two pairs.
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>({"r", "s", "r", "s"}));
}

// A download that did not fetch every listed file says so, names each
// failure and leaves LIBRERIA as it was.
TEST_F(FinestraPlu, AFailedDownloadSaysSoAndKeepsLibreria)
{
    enum class Guasto { AccessoRifiutato, FileSparito, BilanciaSpenta, DiscoPieno };
    // nome labels the case in a failure report, stato is the exact final status, and messaggio is
    // a part of the text shown to the user. Two files are listed in each case, so the counts read
    // "SU 2" throughout.
    const struct {
        Guasto guasto;
        const char* nome;
        const char* stato;
        const char* messaggio;
    } casi[] = {
        {Guasto::AccessoRifiutato, "log-on refused", "DOWNLOAD NON RIUSCITO: RICEVUTI 0 FILE SU 2",
         "Accesso FTP alla bilancia non riuscito (cartella THMT)"},
        {Guasto::FileSparito, "one file gone", "DOWNLOAD NON RIUSCITO: RICEVUTI 1 FILE SU 2",
         "Download di ANI003.BIN non riuscito"},
        {Guasto::BilanciaSpenta, "scale off", "DOWNLOAD NON RIUSCITO: RICEVUTI 0 FILE SU 2",
         "Impossibile connettersi alla bilancia!"},
        {Guasto::DiscoPieno, "no room for a whole file", "DOWNLOAD NON RIUSCITO: RICEVUTI 0 FILE SU 2",
         "Spazio su disco insufficiente"},
    };
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    // Kept because the refused log-on case overwrites the password; the loop writes it back before
    // each case.
    const QString password = qz::LEGGI_INI(QStringLiteral("PASSWORD_FTP"));
    // Each turn of the loop starts the scale itself, so the one already running is stopped first.
    // Using the same port again keeps the settings stored for scale 1 valid.
    scala.ferma();
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(scala.avvia(scala.porta()));
        qz::SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), password);
        // Both files are written again at each turn, since the case of the missing file deletes
        // one of them.
        ftp.scrivi("THMT/ANI002.BIN", fileBin(640, 426, 1, 0xF800, 640 * 426));
        ftp.scrivi("THMT/ANI003.BIN", fileBin(640, 426, 1, 0x001F, 640 * 426));
        auto w = apri();
        w->Cmd(0)->click();
        ASSERT_TRUE(qztest::attendiFinche([&] { return !w->inCorso(); }));
        ASSERT_EQ(w->righeLista(), QStringList({"ANI002.BIN", "ANI003.BIN"}));

        // The fault is introduced after a good listing, so the window still expects two files when
        // the download begins.
        switch (caso.guasto) {
        case Guasto::AccessoRifiutato:
            qz::SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), QStringLiteral("non-questa"));
            break;
        case Guasto::FileSparito:
            ASSERT_TRUE(QFile::remove(ftp.percorso("THMT/ANI003.BIN")));
            break;
        case Guasto::BilanciaSpenta:
            scala.ferma();
            break;
        case Guasto::DiscoPieno:
            break;
        }
        ASSERT_TRUE(QDir(db.cartella.path()).mkpath("LIBRERIA"));
        db.cartella.write("LIBRERIA/VECCHIO.BMP", "x");
        // An old file with the same name as a listed one shows that a partial download replaces
        // nothing. Even when ANI002.BIN arrives and ANI003.BIN does not, neither may appear in
        // LIBRERIA.
        db.cartella.write("LIBRERIA/ANI003.BIN", "vecchio");
        // Marks the present end of the log, so that an error line left by an earlier case cannot
        // satisfy the check below.
        const int righeLog = static_cast<int>(db.righeLogTx().size());
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        {
            // Each file is larger than what the process may write.
            std::optional<qztest::FileSizeLimit> limite;
            if (caso.guasto == Guasto::DiscoPieno)
                limite.emplace(200000);
            w->Cmd(9)->click();
        }

        EXPECT_EQ(w->LINFO()->text(), QString::fromLatin1(caso.stato));
        EXPECT_FALSE(w->storiaStato().contains(QStringLiteral("DOWNLOAD CONCLUSO")));
        EXPECT_FALSE(w->storiaStato().contains(QStringLiteral("CANCELLO LIBRERIA")));
        const QString messaggio = db.domande.asked.join(QStringLiteral(" / "));
        // The recorded questions also include the confirmation, so the message is searched for in
        // the joined text.
        EXPECT_TRUE(messaggio.contains(QString::fromLatin1(caso.messaggio))) << messaggio.toStdString();
        EXPECT_EQ(db.cartella.read("LIBRERIA/VECCHIO.BMP"), "x");
        EXPECT_EQ(db.cartella.read("LIBRERIA/ANI003.BIN"), "vecchio");
        EXPECT_FALSE(QFileInfo::exists(db.cartella.file("LIBRERIA/ANI002.BIN")));
        EXPECT_EQ(QDir(db.cartella.path()).entryList({"LIBRERIA_*"}, QDir::AllEntries), QStringList());
        bool erroreScritto = false;
        for (const QByteArray& r : db.righeLogTx().mid(righeLog))
            erroreScritto = erroreScritto || r.contains("ERRORE");
        EXPECT_TRUE(erroreScritto);
        EXPECT_FALSE(w->inCorso());
        w.reset();
        scala.ferma();
        scala.azzera();
    }
}

TEST_F(FinestraPlu, AnUploadToAScaleThatIsOffEndsNotDone)
{
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::red)));
    auto w = apri();
    // The scale is switched off after the window has opened, so the choice of scale succeeds and
    // the failure comes during the upload.
    scala.ferma();
    seleziona(*w, {1});
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_TRUE(db.domande.asked.contains(QStringLiteral("Impossibile connettersi alla bilancia!")));
    EXPECT_EQ(w->LINFO()->text(), QStringLiteral("UPLOAD NON RIUSCITO"));
    EXPECT_TRUE(w->FrameStop()->isHidden());
}

TEST_F(FinestraPlu, DeletionAndAnEmptyDownloadStayInTheProgram)
{
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::white)));
    salvaImmagine(db, 2, figura(tinta(8, 8, Qt::white)));
    auto w = apri();
    seleziona(*w, {1});
    // Answering No must leave both the picture and its tick, because the second click deletes cell
    // 1 without ticking it again.
    db.domande.answer(qz::vbNo);
    w->Cmd(8)->click();
    EXPECT_TRUE(esisteImmagine(1));
    db.domande.answer(qz::vbYes);
    w->Cmd(8)->click();
    EXPECT_FALSE(esisteImmagine(1));
    EXPECT_TRUE(esisteImmagine(2));
    EXPECT_FALSE(w->LISTIMG()->haMiniatura(1));
    EXPECT_TRUE(w->LISTIMG()->haMiniatura(2));
    EXPECT_FALSE(w->LISTIMG()->Selezionato(1));
    // The two buttons tick and untick the pictures; they are checked on cell 2, the one still
    // stored.
    w->Cmd(6)->click();
    EXPECT_TRUE(w->LISTIMG()->Selezionato(2));
    w->Cmd(7)->click();
    EXPECT_FALSE(w->LISTIMG()->Selezionato(2));

    // Nothing was listed, so there is nothing to fetch: the download empties LIBRERIA and ends as
    // done without contacting the scale.
    db.cartella.write("LIBRERIA/VECCHIO.BMP", "x");
    db.domande.answer(qz::vbYes);
    w->Cmd(9)->click();
    EXPECT_FALSE(QFileInfo::exists(db.cartella.file("LIBRERIA/VECCHIO.BMP")));
    EXPECT_EQ(w->LINFO()->text(), "DOWNLOAD CONCLUSO");
    EXPECT_EQ(scala.connessioni(), 0);
}

TEST_F(FinestraPlu, AChangeOfCounterWritesNothingAndReloadsTheGrid)
{
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::red)));
    salvaImmagine(db, 2, figura(tinta(8, 8, Qt::red)));
    // The stored bytes of counter 1 are kept for the final comparison, which proves that none of
    // the steps wrote to it.
    const QByteArray primo1 = immagine(1), primo2 = immagine(2);
    qz::REGISTRA_IMMAGINI();
    {
        qz::MENUPRINCIPALE m;
        m.show();
        auto* w = qobject_cast<F_IMMAGINI*>(m.mostraFinestra(qz::Finestra::F_IMMAGINI));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(caricata(*w));
        qz::UcListaImmaggini& griglia = *w->LISTIMG();
        QTest::mouseClick(griglia.CK(1), Qt::LeftButton);
        ASSERT_TRUE(griglia.Selezionato(1));

        // Counter 2 becomes current elsewhere: a picture 1 of its own, no 2.
        qz::CREA_TABELLE_BANCO(2);
        // The counter is switched before saving because the pictures go to the tables of the
        // current one, which CREA_TABELLE_BANCO has just made.
        qz::StatoProgramma.BANCO = 2;
        salvaImmagine(db, 1, figura(tinta(8, 8, Qt::green)));
        const QByteArray secondo1 = immagine(1);

        // Delete: counter 2's picture 1 is not what the user ticked.
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        QTest::mouseClick(w->Cmd(8), Qt::LeftButton);
        EXPECT_EQ(immagine(1), secondo1);
        // Exactly one entry means that the notice about the changed counter took the place of the
        // deletion question.
        ASSERT_EQ(db.domande.asked.size(), 1) << db.domande.asked.join("|").toStdString();
        EXPECT_TRUE(db.domande.asked[0].contains(QStringLiteral("ora banco n. 2")));
        // The grid now shows counter 2, nothing ticked.
        EXPECT_TRUE(griglia.haMiniatura(1));
        EXPECT_FALSE(griglia.haMiniatura(2));
        EXPECT_FALSE(griglia.Selezionato(1));
        // Picture 1 exists on both counters, so its presence proves nothing; green instead of red
        // shows that the thumbnail was really reloaded.
        EXPECT_EQ(griglia.IMG(1)->pixmap().toImage().pixelColor(40, 26), QColor(Qt::green));

        // Back to counter 1: the upload of what counter 2 showed sends nothing.
        QTest::mouseClick(griglia.CK(1), Qt::LeftButton);
        qz::StatoProgramma.BANCO = 1;
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        QTest::mouseClick(w->Cmd(5), Qt::LeftButton);
        ASSERT_EQ(db.domande.asked.size(), 1) << db.domande.asked.join("|").toStdString();
        EXPECT_TRUE(db.domande.asked[0].contains(QStringLiteral("ora banco n. 1")));
        EXPECT_EQ(scala.connessioni(), 0);
        // Counter 2 has no picture 2, so this thumbnail shows that the grid is back on counter 1.
        EXPECT_TRUE(griglia.haMiniatura(2));

        // A new picture chosen on a cell of the other counter is not stored.
        qz::StatoProgramma.BANCO = 2;
        db.domande.asked.clear();
        db.domande.fileRequests.clear();
        db.cartella.write(QStringLiteral("nuova.bmp"), figura(tinta(8, 8, Qt::blue)));
        // A file is ready in case the dialog opens. The empty request list then shows that the
        // double click was stopped before any choice of file.
        db.domande.answerFile(db.cartella.file(QStringLiteral("nuova.bmp")));
        QTest::mouseDClick(griglia.IMG(2), Qt::LeftButton);
        EXPECT_TRUE(db.domande.fileRequests.isEmpty()) << db.domande.asked.join("|").toStdString();
        EXPECT_FALSE(esisteImmagine(2));
        EXPECT_EQ(db.domande.asked.size(), 1);
        EXPECT_EQ(immagine(1), secondo1);
        EXPECT_FALSE(griglia.haMiniatura(2));
    }
    // The pictures are read from the current counter, so it must be 1 again before comparing with
    // the bytes kept at the start.
    qz::StatoProgramma.BANCO = 1;
    EXPECT_EQ(immagine(1), primo1);
    EXPECT_EQ(immagine(2), primo2);
    // The registrations are global and outlive the main window, so they are removed by hand once
    // it is gone.
    qz::registraFinestra(qz::Finestra::F_IMMAGINI, nullptr);
    qz::registraFinestra(qz::Finestra::F_PUBBLICITA, nullptr);
    qz::registraModale(qz::Modale::FrmTXLogo, nullptr);
}

TEST_F(FinestraPlu, TheMainWindowOpensOneInstance)
{
    qz::REGISTRA_IMMAGINI();
    EXPECT_TRUE(qz::finestraRegistrata(qz::Finestra::F_IMMAGINI));
    EXPECT_TRUE(qz::finestraRegistrata(qz::Finestra::F_PUBBLICITA));
    EXPECT_TRUE(qz::modaleRegistrata(qz::Modale::FrmTXLogo));
    {
        qz::MENUPRINCIPALE m;
        QWidget* a = m.mostraFinestra(qz::Finestra::F_IMMAGINI);
        ASSERT_NE(qobject_cast<F_IMMAGINI*>(a), nullptr);
        // A second request must return the same pointer: the open window is reused, not created
        // again.
        EXPECT_EQ(m.mostraFinestra(qz::Finestra::F_IMMAGINI), a);
        EXPECT_TRUE(caricata(*qobject_cast<F_IMMAGINI*>(a)));
        EXPECT_NE(qobject_cast<qz::FinestraImmagini*>(m.mostraFinestra(qz::Finestra::F_PUBBLICITA)), nullptr);
    }
    qz::registraFinestra(qz::Finestra::F_IMMAGINI, nullptr);
    qz::registraFinestra(qz::Finestra::F_PUBBLICITA, nullptr);
    qz::registraModale(qz::Modale::FrmTXLogo, nullptr);
}
