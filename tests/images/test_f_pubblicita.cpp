// The advertising window: the selected frames become one animation file,
// put into the scale's THMT under the name of the setting.
#include "helper_finestre.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "ask.h"
#include "f_pubblicita.h"
#include "uclistaimmaggini.h"

using namespace imgtest;
using qz::F_PUBBLICITA;

namespace {

// Drives the advertising window through its own buttons and then reads back what came out: the
// animation file on the FTP side or in WORKIMG, the messages the scale received and the window's
// status texts. Frames go into the database first, apri() then opens the window on them, cells are
// selected, the answer to the confirmation is queued, and Cmd(2) runs the upload. Cell k stands
// for picture 100 + k. The name of the animation comes from the global qz::Setting, so a test that
// needs another name writes it before the upload.
class FinestraPubblicita : public FinestraProva {
protected:
    void SetUp() override
    {
        FinestraProva::SetUp();
        // The setting is global and other tests here overwrite it (SPOT.BIN, ANI101.BMP), so it is
        // put back before each test.
        qz::Setting.NOME_PUBBLICITA = QStringLiteral("ANI101.BIN");
    }
    // Callers store their frames before this call, so that the window finds them when it loads. A
    // failed load marks the test as failed but still returns the window.
    std::unique_ptr<F_PUBBLICITA> apri()
    {
        auto w = std::make_unique<F_PUBBLICITA>();
        w->show();
        EXPECT_TRUE(caricata(*w));
        return w;
    }
};

} // namespace

TEST_F(FinestraPubblicita, TheSelectedFramesGoUpAsOneAnimation)
{
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    salvaImmagine(db, 102, figura(tinta(20, 20, Qt::black)));
    // Stored but never selected: being in the database must not be enough to enter the animation.
    // It is black like 102, so if it slipped in as the second frame the white check below would
    // fail.
    salvaImmagine(db, 103, figura(tinta(20, 20, Qt::black)));
    salvaImmagine(db, 105, figura(tinta(20, 20, Qt::white)));
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("  GESTIONE PUBBLICITA' VESTRA"));
    EXPECT_EQ(w->TXT(0)->text(), "1");
    EXPECT_TRUE(db.domande.asked.isEmpty()); // no question at opening
    EXPECT_EQ(w->LISTIMG()->numeroCelle(), 10);
    EXPECT_TRUE(w->LISTIMG()->FlgPubblicita());

    w->LISTIMG()->setSelezionato(2, true);
    w->LISTIMG()->setSelezionato(5, true);
    // The answer has to be queued before the click, because the question and the whole upload run
    // inside click(); the checks below follow without any wait.
    db.domande.answer(qz::vbYes);
    w->Cmd(2)->click();

    // Slots are indexed by cell number and are not packed: with cells 2 and 5 chosen, slots 2 and
    // 5 hold names, and the others, slot 0 included, stay empty.
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(qz::FotogrammiPubblicita[k],
                  k == 2 ? QStringLiteral("ANI102.BMP") : k == 5 ? QStringLiteral("ANI105.BMP") : QString())
            << k;
    const QByteArray bin = ftp.leggi("THMT/ANI101.BIN");
    // A 6-byte header, then two frames of 650 x 430 pixels at 2 bytes each: 6 + 2 x 559000 =
    // 1118006 bytes. It is an ASSERT because the pixel reads below rely on this length.
    ASSERT_EQ(bin.size(), 6 + 650 * 430 * 2 * 2);
    // Three 16-bit numbers, high byte first: 028a is the width 650, 01ae the height 430, 0002 the
    // number of frames.
    EXPECT_EQ(bin.left(6).toHex(), QByteArray("028a01ae0002"));
    EXPECT_EQ(parola(bin, 0), 0x0000);
    // The index counts pixels across the frames, so 650 x 430 = 279500 is the first pixel of the
    // second frame. White there shows that 105 directly follows 102.
    EXPECT_EQ(parola(bin, 650 * 430), 0xFFFF);
    // "r" starts the scale's FTP server and "s" stops it, the same messages that Cmd(1) and Cmd(0)
    // send by hand.
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>({"r", "s"}));
    EXPECT_TRUE(inOrdine(w->storiaStato(),
                         {"CANCELLO IMMAGINI NELLA CARTELLA WORKIMG", "ESPORTAZIONE IMMAGINI NELLA CARTELLA WORKIMG",
                          "GEMERA ANI102.BMP", "GEMERA ANI105.BMP", "GENERA PUBBLICITA IN ANI101.BIN",
                          "AVVIO SERVER FTP SULLA BILANCIA", "LOG ON", "UPLOAD IMMAGINE ANI101.BIN", "LOG OFF",
                          "STOP SERVER FTP SULLA BILANCIA", "UPLOAD CONCLUSO"}))
        << w->storiaStato().join("|").toStdString();
    EXPECT_TRUE(w->FrameStop()->isHidden());
}

using UploadPubblicitaGuasto = UploadGuasto;

// The alias gives the shared fixture a suite name of its own for this window, and the test runs
// once for each entry of kGuasti.
TEST_P(UploadPubblicitaGuasto, TheUserIsToldWhatFailedAndNothingIsReportedDone)
{
    // This fixture is not FinestraPubblicita, so its SetUp does not set the name and the body
    // must.
    qz::Setting.NOME_PUBBLICITA = QStringLiteral("ANI101.BIN");
    provaUpload<F_PUBBLICITA>(101, 2, QStringLiteral("ANI101.BIN"));
}

INSTANTIATE_TEST_SUITE_P(Guasti, UploadPubblicitaGuasto, ::testing::ValuesIn(kGuasti), nomeGuasto);

TEST_F(FinestraPubblicita, ANameSharedWithAFrameStillHoldsEveryFrame)
{
    // Frames 1 and 2 in distinct colours; the animation takes frame 1's file name.
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    qz::Setting.NOME_PUBBLICITA = QStringLiteral("ANI101.BMP");
    salvaImmagine(db, 101, figura(tinta(20, 20, Qt::red)));
    salvaImmagine(db, 102, figura(tinta(20, 20, Qt::green)));
    auto w = apri();
    w->LISTIMG()->setSelezionato(1, true);
    w->LISTIMG()->setSelezionato(2, true);
    db.domande.answer(qz::vbYes);
    w->Cmd(2)->click();
    const QByteArray bin = ftp.leggi("THMT/ANI101.BMP");
    ASSERT_EQ(bin.size(), 6 + 650 * 430 * 2 * 2);
    EXPECT_EQ(bin.left(6).toHex(), QByteArray("028a01ae0002"));
    // In these 16-bit pixels red fills the low five bits (0x001F) and green the middle six
    // (0x07E0). Two different colours prove that neither frame was lost or repeated when the
    // animation took a frame's name.
    EXPECT_EQ(parola(bin, 0), 0x001F);         // frame 1: red
    EXPECT_EQ(parola(bin, 650 * 430), 0x07E0); // frame 2: green
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD CONCLUSO");
}

TEST_F(FinestraPubblicita, OfflineTheAnimationStaysInWorkimgUnderTheSettingsName)
{
    puntaBilancia(1, QStringLiteral("127.0.0.1"), 1001);
    qz::Setting.NOME_PUBBLICITA = QStringLiteral("SPOT.BIN");
    salvaImmagine(db, 101, figura(tinta(20, 20, Qt::black)));
    auto w = apri();
    w->Cmd(3)->click(); // "Seleziona tutte": only the stored frame
    EXPECT_TRUE(w->LISTIMG()->Selezionato(1));
    // Cell 2 has no stored picture, so selecting all passes it over.
    EXPECT_FALSE(w->LISTIMG()->Selezionato(2));
    db.domande.answer(qz::vbYes);
    w->Cmd(2)->click();
    const QByteArray bin = db.cartella.read("WORKIMG/SPOT.BIN");
    // One frame only: 6 + 559000 = 559006 bytes, with a frame count of 0001 in the header.
    ASSERT_EQ(bin.size(), 6 + 650 * 430 * 2);
    EXPECT_EQ(bin.left(6).toHex(), QByteArray("028a01ae0001"));
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD CONCLUSO");
    EXPECT_EQ(scala.connessioni(), 0);

    // Nothing selected: no animation, and the user is told so.
    w->Cmd(4)->click();
    // Emptied so that entry 0 is the confirmation of this run and entry 1 the message that follows
    // it.
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w->Cmd(2)->click();
    // The file of the first run must be gone even though no new one is made, or an old animation
    // could pass for the result of this run.
    EXPECT_FALSE(QFileInfo::exists(db.cartella.file("WORKIMG/SPOT.BIN")));
    for (const QString& s : qz::FotogrammiPubblicita)
        EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(w->LINFO()->text(), "UPLOAD NON RIUSCITO");
    EXPECT_EQ(db.domande.asked.value(1),
              QStringLiteral("Animazione SPOT.BIN non generata: Nessun fotogramma da convertire"));

    // The display commands offline only show their status.
    w->Cmd(0)->click();
    EXPECT_EQ(w->LINFO()->text(), "STOP SERVER FTP SULLA BILANCIA");
    w->Cmd(1)->click();
    EXPECT_EQ(w->LINFO()->text(), "AVVIA SERVER FTP SULLA BILANCIA");
    EXPECT_EQ(scala.connessioni(), 0);
}

TEST_F(FinestraPubblicita, ASettingThatIsNoPlainFileNameSendsNothing)
{
    salvaImmagine(db, 101, figura(tinta(20, 20, Qt::black)));
    // The names cover both kinds of slash, a drive letter and control characters. The literal with
    // \x01 is split in two because a hex escape takes every hex digit that follows: unsplit, \x01B
    // would be the single character 1Bh.
    for (const char* nome : {"../ANI101.BIN", "a/b.BIN", "c:\\x.bin", "", "ANI\t101.BIN", "ANI101.BIN\r\n",
                             "A\x01" "B.BIN", "AB\x7f.BIN"}) {
        qz::Setting.NOME_PUBBLICITA = QString::fromLatin1(nome);
        auto w = apri();
        w->LISTIMG()->setSelezionato(1, true);
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        w->Cmd(2)->click();
        // The name is refused after the confirmation, so two entries are expected; at(1) below
        // needs both.
        ASSERT_EQ(db.domande.asked.size(), 2) << nome;
        EXPECT_TRUE(db.domande.asked.at(1).startsWith(QStringLiteral("Nome file pubblicita' non valido"))) << nome;
        EXPECT_TRUE(w->FrameStop()->isHidden());
    }
    EXPECT_EQ(scala.connessioni(), 0);
    // Seen from WORKIMG, "../ANI101.BIN" is the archive folder itself, so this is where a name
    // that climbs out would land.
    EXPECT_FALSE(QFileInfo::exists(db.cartella.file("ANI101.BIN")));
}

TEST_F(FinestraPubblicita, DeletingFramesAndTheDisplayCommands)
{
    salvaImmagine(db, 101, figura(tinta(8, 8, Qt::black)));
    salvaImmagine(db, 110, figura(tinta(8, 8, Qt::black)));
    auto w = apri();
    w->LISTIMG()->setSelezionato(10, true);
    db.domande.answer(qz::vbYes);
    w->Cmd(5)->click();
    EXPECT_EQ(db.domande.asked.last(), QStringLiteral("Confermi la cancellazione?"));
    EXPECT_TRUE(esisteImmagine(101));
    // Cell 10 is picture 110. Only the selected cell loses its picture, and its thumbnail goes
    // without reopening the window.
    EXPECT_FALSE(esisteImmagine(110));
    EXPECT_FALSE(w->LISTIMG()->haMiniatura(10));

    w->Cmd(1)->click();
    w->Cmd(0)->click();
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>({"r", "s"}));
    EXPECT_EQ(w->LINFO()->text(), "STOP SERVER FTP SULLA BILANCIA");
}

TEST_F(FinestraPubblicita, AnUploadToAScaleThatIsOffEndsNotDone)
{
    salvaImmagine(db, 101, figura(tinta(20, 20, Qt::black)));
    auto w = apri();
    // Stopped only after the window has loaded, so the failure falls in the upload and not in the
    // opening.
    scala.ferma();
    w->LISTIMG()->setSelezionato(1, true);
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w->Cmd(2)->click();
    EXPECT_TRUE(db.domande.asked.contains(QStringLiteral("Impossibile connettersi alla bilancia!")));
    EXPECT_EQ(w->LINFO()->text(), QStringLiteral("UPLOAD NON RIUSCITO"));
    EXPECT_TRUE(w->FrameStop()->isHidden());
}

// A frame that cannot be written (a folder holds its name in APPOGGIO, or
// the disk is full) stops the upload with the reason: no animation with a
// blank or an earlier frame in its place goes to the scale.
TEST_F(FinestraPubblicita, AFrameThatCannotBeWrittenSendsNothing)
{
    ASSERT_TRUE(avviaFtp()) << ftp.errore().toStdString();
    salvaImmagine(db, 101, figura(tinta(20, 20, Qt::red)));
    salvaImmagine(db, 102, figura(tinta(20, 20, Qt::green)));
    const struct {
        const char* nome;
        rlim_t limite; // 0: none, a folder in the frame's place instead
        const char* motivo;
    } casi[] = {
        {"folder in its place", 0, "Al posto del file c'e' una cartella"},
        {"full disk", 300000, "Spazio su disco insufficiente"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(db.cartella.path()).mkpath(QStringLiteral("APPOGGIO"));
        if (!c.limite)
            ASSERT_TRUE(QDir(db.cartella.path()).mkpath(QStringLiteral("APPOGGIO/ANI101.BMP")));
        auto w = apri();
        w->LISTIMG()->setSelezionato(1, true);
        w->LISTIMG()->setSelezionato(2, true);
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        {
            // The limit must exist only while the upload runs, hence the optional in its own
            // block. 300000 bytes is less than the 559000 that one frame takes in the animation.
            std::optional<qztest::FileSizeLimit> limite;
            if (c.limite)
                limite.emplace(c.limite);
            w->Cmd(2)->click();
        }
        // The whole history is searched, not just the last text, so a success shown for a moment
        // and then replaced also fails.
        EXPECT_FALSE(w->storiaStato().contains(QStringLiteral("UPLOAD CONCLUSO")))
            << w->storiaStato().join("|").toStdString();
        EXPECT_TRUE(w->LINFO()->text().startsWith(QStringLiteral("UPLOAD NON RIUSCITO"))) << w->LINFO()->text().toStdString();
        const QString messaggio = db.domande.asked.join(QStringLiteral(" / "));
        EXPECT_TRUE(messaggio.contains(QString::fromLatin1(c.motivo))) << messaggio.toStdString();
        EXPECT_FALSE(ftp.esiste(QStringLiteral("THMT/ANI101.BIN")));
        EXPECT_FALSE(QFileInfo::exists(db.cartella.file(QStringLiteral("WORKIMG/ANI101.BIN"))));
        // Removes the folder that stands in for ANI101.BMP; left there, it would stop the next
        // case with the wrong reason.
        QDir(db.cartella.file(QStringLiteral("APPOGGIO"))).removeRecursively();
    }
}
