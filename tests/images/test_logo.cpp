// The logo sender against a scale of the tests' own: the message format,
// the picture choice, a whole send, stop, and the connection test.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <sys/stat.h>

#include "ask.h"
#include "cprogbar.h"
#include "frmtxlogo.h"
#include "helper_fakescale.h"
#include "figure_guaste.h"
#include "helper_immagini.h"
#include "link.h"
#include "state.h"

using namespace imgtest;
using qz::FrmTXLogo;

namespace {

// Sends logos and connection tests from the logo window to a scale that runs inside the test, and
// compares what arrives with messages built by hand from testata() and riga(). A picture enters
// through the file dialog, is brought to a width of 530 and becomes one header plus one message
// per row, each sent only after the previous one is answered. Sending goes on in the event loop,
// so tests click, wait with attendiFinche() and then check. The window takes its address from the
// global qz::Connessione, which must be filled before the window is built.
QByteArray testata(int altezza)
{
    return QByteArray("\x04&0001W00530") + QByteArray::number(altezza).rightJustified(5, '0') + "\r\n";
}

// Builds one expected row: 7 fixed bytes, the row number from 0 in five digits, 66 data bytes and
// CR LF. The data therefore start at offset 12 and the whole row is 80 bytes.
QByteArray riga(int y, const QByteArray& dati)
{
    return QByteArray("\x04'0001W") + QByteArray::number(y).rightJustified(5, '0') + dati + "\r\n";
}

// 66 data bytes: `pieni` bytes of FFh then zeros.
QByteArray dati(int pieni, char primo = 0)
{
    QByteArray d = QByteArray(pieni, '\xFF') + QByteArray(66 - pieni, '\0');
    // The first data byte of row 0 goes out as 01h whatever its pixels are, so expected rows 0
    // pass 1 here. dati(25, 1) gives 01h, then 24 bytes of FFh, then 41 zeros. A primo of 0 leaves
    // the byte alone.
    if (primo)
        d[0] = primo;
    return d;
}

class Logo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(scala.avvia());
        QDir(db.cartella.path()).mkpath(QStringLiteral("WORKIMG"));
        // Clears address and error fields left by an earlier test; the window copies IP and port
        // into its boxes when it is built, so they are set here.
        qz::Connessione = {};
        qz::Connessione.IP = scala.host();
        qz::Connessione.Porta = QString::number(scala.porta());
        // Drops whatever was recorded during the setup, so that tests can compare the complete
        // list.
        db.domande.asked.clear();
    }
    // Chooses a picture through the window's dialog.
    void scegli(FrmTXLogo& w, const QImage& img, const char* formato = "BMP")
    {
        // The name ends in .img for BMP and PNG alike, so the window has to recognise the format
        // from the content.
        db.cartella.write(QStringLiteral("logo.img"), figura(img, formato));
        db.domande.answerFile(db.cartella.file(QStringLiteral("logo.img")));
        w.scegliImmagine();
    }
    // Counts the transmission log lines that begin with tag. The log grows through a test, so a
    // test that sends several times compares with a count taken beforehand.
    int righeLog(const char* tag) const
    {
        int n = 0;
        for (const QByteArray& r : db.righeLogTx())
            n += r.startsWith(tag);
        return n;
    }

    qztest::ArchivioProva db;
    qztest::FakeScale scala;
};

} // namespace

TEST(MessaggiLogo, RowsCarry528PixelsAndRowZeroStartsWith01)
{
    // 200 black pixels fill 200 / 8 = 25 bytes; the remaining 41 bytes of the row are zeros.
    QImage stretta = tinta(200, 2, Qt::black);           // narrower: the rest reads white
    QImage larga = tinta(800, 1, Qt::black);             // wider: columns from 528 on are not sent
    QImage grigia = tinta(530, 1, QColor(1, 1, 1));      // only exact black counts
    QImage mista = tinta(530, 2, Qt::white);
    // Eight pixels go into a byte, the leftmost in the highest bit. Pixels 8 and 15 are the two
    // ends of byte 1, giving 81h; 527 is the lowest bit of byte 65, giving 01h; 528 falls just
    // outside the 66 bytes and must leave no trace.
    mista.setPixel(8, 1, qRgb(0, 0, 0));
    mista.setPixel(15, 1, qRgb(0, 0, 0));
    mista.setPixel(527, 1, qRgb(0, 0, 0));
    mista.setPixel(528, 1, qRgb(0, 0, 0));
    QByteArray mistaRiga1(66, '\0');
    mistaRiga1[1] = char(0x81);
    mistaRiga1[65] = char(0x01);

    struct Caso { const char* nome; QImage img; QList<QByteArray> attesi; };
    const Caso casi[] = {
        {"stretta", stretta, {testata(2), riga(0, dati(25, 1)), riga(1, dati(25))}},
        {"larga", larga, {testata(1), riga(0, dati(66, 1))}},
        {"grigia", grigia, {testata(1), riga(0, QByteArray(1, 1) + QByteArray(65, '\0'))}},
        {"mista", mista, {testata(2), riga(0, QByteArray(1, 1) + QByteArray(65, '\0')), riga(1, mistaRiga1)}},
    };
    for (const Caso& c : casi) {
        const QList<QByteArray> m = FrmTXLogo::messaggiLogo(c.img);
        EXPECT_EQ(m, c.attesi) << c.nome;
        // Message 0 is the header, 19 bytes long, so the rows start from index 1.
        for (int i = 1; i < m.size(); ++i)
            EXPECT_EQ(m[i].size(), 80);
        EXPECT_EQ(m[0].size(), 19);
    }
}

TEST(MessaggiLogo, BlackAndWhiteTakesTheNearerOfTheTwo)
{
    struct Caso { QRgb colore; QRgb atteso; };
    // Pure red is 255 away from black in one channel and from white in two, so it turns black;
    // yellow is the reverse and turns white. The first case matters for sending: (1, 1, 1) is not
    // exact black and would print nothing until this conversion makes it so.
    const Caso casi[] = {{qRgb(1, 1, 1), qRgb(0, 0, 0)},       {qRgb(100, 100, 100), qRgb(0, 0, 0)},
                         {qRgb(200, 200, 200), qRgb(255, 255, 255)}, {qRgb(255, 0, 0), qRgb(0, 0, 0)},
                         {qRgb(255, 255, 0), qRgb(255, 255, 255)}};
    for (const Caso& c : casi)
        EXPECT_EQ(FrmTXLogo::biancoNero(tinta(2, 2, QColor(c.colore))).pixel(1, 1), c.atteso) << std::hex << c.colore;
}

TEST_F(Logo, AWholeLogoGoesOutOneMessagePerAnswer)
{
    FrmTXLogo w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("INVIA LOGO"));
    EXPECT_EQ(w.TXT_IP()->text(), scala.host());
    EXPECT_EQ(w.TXT_PORT()->text(), QString::number(scala.porta()));
    // Nothing can be sent until a picture has been chosen.
    EXPECT_FALSE(w.CmdTX()->isEnabled());
    EXPECT_TRUE(w.Pannello()->isHidden());

    QImage img = tinta(40, 3, Qt::white);
    // The temporary painter is destroyed at the end of the statement, so the drawing is finished
    // before img is used. The band is 16 pixels wide, exactly two bytes of a row.
    QPainter(&img).fillRect(0, 0, 16, 3, Qt::black);
    scegli(w, img);
    const qz::FileRequest r = db.domande.fileRequests.last();
    EXPECT_EQ(r.fileName, QStringLiteral("*.BMP"));
    EXPECT_EQ(r.filter, QStringLiteral("All (*.*)| *.*"));
    ASSERT_TRUE(w.CmdTX()->isEnabled());
    // The 40-pixel picture is widened to 530 with white and keeps its 3 rows.
    EXPECT_EQ(w.logo().size(), QSize(530, 3));

    // Any answer releases the next message, "E1" as well as "OK".
    scala.setScript([](int n, const QByteArray&) {
        // Messages count from 0, so "E1" answers the first row, after the header was accepted.
        return n == 1 ? qztest::AzioneScala::testo("E1\r\n") : qztest::AzioneScala::ok();
    });
    w.CmdTX()->click();
    EXPECT_FALSE(w.Pannello()->isHidden());
    ASSERT_TRUE(qztest::attendiFinche([&] { return !w.invioInCorso(); }));
    // Header and three rows. Row 0 shows 01h in place of its first FFh; the other rows carry both
    // black bytes.
    const QList<QByteArray> attesi = {testata(3), riga(0, dati(2, 1)), riga(1, dati(2)), riga(2, dati(2))};
    EXPECT_EQ(scala.ricevuti(), attesi[0] + attesi[1] + attesi[2] + attesi[3]);
    // The four messages share one connection.
    EXPECT_EQ(scala.connessioni(), 1);
    EXPECT_TRUE(w.Pannello()->isHidden());
    EXPECT_TRUE(w.LASTERR()->text().isEmpty());
    // The counter ends one above the four messages sent.
    EXPECT_EQ(qz::Progresso.Contatore, 5);
    EXPECT_EQ(righeLog("TX |"), 4);
    EXPECT_EQ(righeLog("RX |"), 4);

    // A second send after the first runs the same way.
    scala.azzera();
    w.CmdTX()->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return !w.invioInCorso(); }));
    // azzera() emptied the record of the scale, so these four messages belong to the second send
    // alone.
    EXPECT_EQ(scala.messaggi().size(), 4);
}

TEST_F(Logo, StretchingAndBlackAndWhiteApplyOnlyTogether)
{
    FrmTXLogo w;
    // Stretched sideways to 530, its height kept; saved as TEMPLOGO.BMP.
    w.CHK(0)->setChecked(true);
    // The width doubles from 265 to 530 while the 100 rows stay; without stretching, the same
    // picture would be padded with white.
    scegli(w, tinta(265, 100, QColor(100, 100, 100)), "PNG");
    EXPECT_EQ(w.logo().size(), QSize(530, 100));
    EXPECT_EQ(QImage(db.cartella.file("WORKIMG/TEMPLOGO.BMP")).size(), QSize(530, 100));
    // Grey 100 is 64h in each channel: stretching alone leaves the colour as it is.
    EXPECT_EQ(w.logo().pixel(500, 50) & 0xFFFFFF, 0x646464u);

    w.CHK(1)->setChecked(true);
    scegli(w, tinta(265, 100, QColor(100, 100, 100)));
    // With both boxes ticked grey 100 becomes black, the nearer of the two.
    EXPECT_EQ(w.logo().pixel(500, 50) & 0xFFFFFF, 0x000000u);

    // Black and white without stretching does nothing.
    w.CHK(0)->setChecked(false);
    scegli(w, tinta(100, 10, QColor(100, 100, 100)));
    EXPECT_EQ(w.logo().size(), QSize(530, 10));
    EXPECT_EQ(w.logo().pixel(50, 5) & 0xFFFFFF, 0x646464u);
    // Column 50 lies in the 100-pixel picture and keeps its grey; column 200 is in the white added
    // on the right.
    EXPECT_EQ(w.logo().pixel(200, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(w.CmdTX()->isEnabled());

    // A cancelled choice keeps the picture and disables "Invia".
    w.scegliImmagine();
    // No answer is queued for this dialog, which counts as a cancel.
    EXPECT_FALSE(w.CmdTX()->isEnabled());
    EXPECT_EQ(w.logo().size(), QSize(530, 10));

    // Unreadable and too tall pictures are refused with a message.
    db.domande.asked.clear();
    db.cartella.write(QStringLiteral("rotto.bmp"), "BM rotto");
    db.domande.answerFile(db.cartella.file(QStringLiteral("rotto.bmp")));
    w.scegliImmagine();
    // One row over the limit of 1999.
    scegli(w, tinta(10, 2000, Qt::black));
    // "BM rotto" is 8 bytes long, the count given in the first message. Each refused picture gives
    // exactly one message.
    EXPECT_EQ(db.domande.asked, QStringList({"Immagine non leggibile!\nfile incompleto: 8 byte su 26",
                                             "Immagine troppo alta! Massimo 1999 righe."}));
    EXPECT_FALSE(w.CmdTX()->isEnabled());
    // After both refusals the window still holds the 10-row picture chosen before them.
    EXPECT_EQ(w.logo().size(), QSize(530, 10));
}

// The picture question proposes "*.BMP" over every file; a chosen path
// that is no file to read (a FIFO, a folder, a link round in a loop) is
// refused with its reason, and the picture shown stays.
TEST_F(Logo, TheQuestionProposesBitmapsAndAPathThatIsNoFileSaysWhy)
{
    FrmTXLogo w;
    // A good picture goes first, so that the refusals below have something to leave in place.
    scegli(w, tinta(16, 4, Qt::black));
    ASSERT_FALSE(db.domande.fileRequests.isEmpty());
    const qz::FileRequest r = db.domande.fileRequests.last();
    EXPECT_EQ(r.fileName, "*.BMP");
    EXPECT_EQ(r.filter, "All (*.*)| *.*");
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_TRUE(r.mustExist);

    const QString fifo = db.cartella.file(QStringLiteral("CODA.BMP"));
    // Opening a FIFO for reading waits until some program writes to it, so a window that simply
    // opened the path would hang here instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cartella = db.cartella.file(QStringLiteral("CARTELLA.BMP"));
    ASSERT_TRUE(QDir().mkdir(cartella));
    const QString giro = db.cartella.file(QStringLiteral("GIRO.BMP"));
    // A link that points to itself exists as a name but never leads to a file.
    ASSERT_TRUE(QFile::link(giro, giro));
    const struct {
        QString percorso;
        const char* motivo;
    } casi[] = {
        {fifo, "Non e' un file ma un canale tra programmi: la sua lettura non finirebbe."},
        {cartella, "E' una cartella, non un file."},
        {giro, "Il collegamento gira su se stesso e non porta a nessun file."},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.motivo);
        db.domande.asked.clear();
        db.domande.answerFile(k.percorso);
        w.scegliImmagine();
        // The message shows the bare file name without its folder, then the reason for this kind
        // of path.
        EXPECT_EQ(db.domande.asked, QStringList{QStringLiteral("IMPOSSIBILE LEGGERE %1!\r\n%2")
                                                    .arg(QFileInfo(k.percorso).fileName(), k.motivo)});
        EXPECT_FALSE(w.CmdTX()->isEnabled());
        EXPECT_EQ(w.logo().size(), QSize(530, 4));
    }
}

TEST_F(Logo, TransparentAreasReadAsWhiteAlsoWhenStretched)
{
    // A new installation: no WORKIMG yet.
    ASSERT_TRUE(QDir(db.cartella.file(QStringLiteral("WORKIMG"))).removeRecursively());
    QImage trasparente(100, 20, QImage::Format_ARGB32);
    // Transparent pixels have colour values of zero, which is exact black once the alpha is
    // dropped. Without a white ground under the picture the whole area would be printed.
    trasparente.fill(Qt::transparent);
    QPainter(&trasparente).fillRect(0, 0, 10, 20, Qt::black);
    const struct {
        bool ridimensiona, biancoNero;
    } casi[] = {{false, false}, {true, false}, {true, true}};
    // Black and white without stretching is not in the list because on its own it has no effect.
    for (const auto& caso : casi) {
        SCOPED_TRACE(testing::Message() << "stretch " << caso.ridimensiona << " b/w " << caso.biancoNero);
        FrmTXLogo w;
        w.CHK(0)->setChecked(caso.ridimensiona);
        w.CHK(1)->setChecked(caso.biancoNero);
        db.domande.asked.clear();
        scegli(w, trasparente, "PNG");
        // The missing WORKIMG folder must not lead to any message, not even in the stretched
        // cases.
        EXPECT_TRUE(db.domande.asked.isEmpty()) << db.domande.asked.join("|").toStdString();
        ASSERT_TRUE(w.CmdTX()->isEnabled());
        ASSERT_EQ(w.logo().size(), QSize(530, 20));
        // Column 2 is inside the black band whether it is 10 pixels wide or stretched to 53 (10 x
        // 5.3); column 300 is outside it both ways.
        EXPECT_EQ(w.logo().pixel(2, 10) & 0xFFFFFF, 0x000000u);
        EXPECT_EQ(w.logo().pixel(300, 10) & 0xFFFFFF, 0xFFFFFFu);
        // Only the black band's bits are set in the rows that go out.
        const QByteArray riga5 = FrmTXLogo::messaggiLogo(w.logo()).at(6);
        // Index 6 is row 5 because the header comes first; unlike row 0 it has no 01h mark. Offset
        // 12 is its first data byte, pixels 0 to 7, all within the band.
        EXPECT_EQ(static_cast<unsigned char>(riga5.at(12)), 0xFFu);
        // Offsets 20 to 39 are data bytes 8 to 27, that is pixels 64 to 223, past the end of even
        // the stretched band.
        EXPECT_EQ(riga5.mid(20, 20), QByteArray(20, '\0'));
    }
}

TEST_F(Logo, ACutPictureIsRefusedWithAndWithoutStretching)
{
    const QList<qztest::FiguraTagliata> casi = qztest::figureTagliate(530, 300);
    for (const auto& c : casi)
        for (const bool ridimensiona : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.nome.toStdString() << (ridimensiona ? " stretched" : " as it is"));
            FrmTXLogo w;
            w.CHK(0)->setChecked(ridimensiona);
            // A good picture enables the button first, so the checks below show that the refused
            // one disables it again and leaves the 4-row logo in place.
            scegli(w, tinta(16, 4, Qt::black));
            ASSERT_TRUE(w.CmdTX()->isEnabled());
            db.cartella.write(c.nome, c.byte);
            db.domande.asked.clear();
            db.domande.answerFile(db.cartella.file(c.nome));
            w.scegliImmagine();
            EXPECT_EQ(db.domande.asked, QStringList({QStringLiteral("Immagine non leggibile!\n") + c.motivo}));
            EXPECT_FALSE(w.CmdTX()->isEnabled());
            EXPECT_EQ(w.logo().size(), QSize(530, 4));
        }
}

TEST_F(Logo, StopActsAtOnce)
{
    FrmTXLogo w;
    // Five rows make six messages, so the send is far from over when it is stopped.
    scegli(w, tinta(16, 5, Qt::black));
    // A scale that holds message 1 and one that stops answering after it:
    // "Interrompi" ends the send at once either way.
    const qztest::AzioneScala dopoUno[] = {qztest::AzioneScala::ritardata(2000), qztest::AzioneScala::nessuna()};
    for (const qztest::AzioneScala& azione : dopoUno) {
        scala.azzera();
        scala.setScript([azione](int n, const QByteArray&) { return n >= 1 ? azione : qztest::AzioneScala::ok(); });
        w.CmdTX()->click();
        // The header is answered and row 0 is not: two messages at the scale mean the window is
        // now waiting for the answer that is delayed or never comes.
        ASSERT_TRUE(qztest::attendiFinche([&] { return scala.messaggi().size() == 2; }));
        EXPECT_TRUE(w.invioInCorso());
        w.CmdStop()->click();
        // Checked straight after the click, with no wait: stopping must not depend on the scale or
        // on its delayed answer.
        EXPECT_FALSE(w.invioInCorso());
        EXPECT_EQ(w.LASTERR()->text(), QStringLiteral("INTERROTTO!"));
        EXPECT_TRUE(w.Pannello()->isHidden());
        EXPECT_FALSE(w.CmdEsci()->isHidden());
    }
    // A stop asked for by the user is shown in the window only, without the message box of a
    // failed send.
    EXPECT_TRUE(db.domande.asked.isEmpty()) << db.domande.asked.join("|").toStdString();
}

// A scale that falls silent, drops the connection or is not there ends the
// send with a message that it was not completed.
TEST_F(Logo, ASendWithoutAnswerEndsNotCompleted)
{
    const struct {
        const char* nome;
        bool nessunoInAscolto;
        qztest::AzioneScala azione;
        const char* motivo;
        // Messages confirmed out of 6: the header and five rows. It is 1 where the header was
        // answered and 0 where no connection was made.
        int confermati;
    } casi[] = {
        {"silent after the header", false, qztest::AzioneScala::nessuna(), "La bilancia non risponde", 1},
        {"drops after the header", false, qztest::AzioneScala::chiudi(), "", 1},
        {"nobody listening", true, qztest::AzioneScala::ok(), "", 0},
        // A byte without CR LF is no answer: the line stays unconfirmed.
        {"one '?' per line", false, qztest::AzioneScala::testo("?"), "La bilancia non risponde", 1},
    };
    // The same window serves every case, so each failed send must also leave it ready for the next
    // one.
    FrmTXLogo w;
    scegli(w, tinta(16, 5, Qt::black));
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scala.azzera();
        const qztest::AzioneScala azione = caso.azione;
        scala.setScript([azione](int n, const QByteArray&) { return n >= 1 ? azione : qztest::AzioneScala::ok(); });
        // The port is typed into the box because the window read the global address only when it
        // was built.
        w.TXT_PORT()->setText(QString::number(caso.nessunoInAscolto ? qztest::FakeScale::portaLibera() : scala.porta()));
        db.domande.asked.clear();
        // Taken before the send, since the error lines of earlier cases are still in the log.
        const int errori = righeLog("ERRORE");
        w.CmdTX()->click();
        ASSERT_TRUE(qztest::attendiFinche([&] { return !w.invioInCorso(); }));
        EXPECT_EQ(w.LASTERR()->text(), QStringLiteral("INVIO NON COMPLETATO!"));
        EXPECT_TRUE(w.Pannello()->isHidden());
        ASSERT_EQ(db.domande.asked.size(), 1);
        const QString messaggio = db.domande.asked.first();
        EXPECT_TRUE(messaggio.startsWith(
            QStringLiteral("Invio del logo non completato: messaggi confermati %1 su 6").arg(caso.confermati)))
            << messaggio.toStdString();
        EXPECT_TRUE(messaggio.contains(QString::fromLatin1(caso.motivo))) << messaggio.toStdString();
        EXPECT_EQ(righeLog("ERRORE"), errori + 1);
        // At most the header and row 0 reach the scale: after an unanswered line nothing more is
        // sent.
        EXPECT_LE(scala.messaggi().size(), 2);
    }
}

// An answer dripped one byte at a time confirms its line once, when its
// CR LF is in: the next line waits for it and the send ends after the last.
TEST_F(Logo, ADrippedAnswerConfirmsItsLineOnlyWhenWhole)
{
    FrmTXLogo w;
    scegli(w, tinta(16, 3, Qt::black));
    // The answer comes in four pieces. If one piece counted as an answer, the next row would leave
    // too early and the log would show more than four RX lines.
    scala.setScript([](int, const QByteArray&) { return qztest::AzioneScala::divisa({"O", "K", "\r", "\n"}, 100); });
    const int errori = righeLog("ERRORE");
    w.CmdTX()->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return !w.invioInCorso(); }));
    EXPECT_TRUE(w.LASTERR()->text().isEmpty()) << w.LASTERR()->text().toStdString();
    // The header and three rows, each confirmed by one whole answer.
    EXPECT_EQ(scala.messaggi().size(), 4);
    EXPECT_EQ(righeLog("RX |"), 4);
    EXPECT_EQ(righeLog("ERRORE"), errori);
    // Nothing of the last answer was still on its way when the send ended.
    for (const QByteArray& r : db.righeLogTx()) {
        if (r.startsWith("RX |")) {
            // An answer logged in part, such as "O" alone, would fail here.
            EXPECT_TRUE(r.contains("OK")) << r.constData();
        }
    }
}

TEST_F(Logo, TheConnectionTestSendsBlanksUntilTheScaleAnswers)
{
    FrmTXLogo w;
    w.CmdTest()->click();
    EXPECT_EQ(w.LOG()->text(), QStringLiteral("TENTATIVO CONNESSIONE"));
    ASSERT_TRUE(qztest::attendiFinche([&] { return db.domande.asked.contains(QStringLiteral("BILANCIA CONNESSA!")); }));
    EXPECT_TRUE(w.Pannello()->isHidden());
    // The blanks may arrive after the window has already reported the connection, so they are
    // waited for.
    ASSERT_TRUE(qztest::attendiFinche([&] { return scala.ricevuti() == "  "; }));
    // The blanks of the test are not written to the transmission log, unlike logo messages.
    EXPECT_EQ(righeLog("TX |"), 0);

    // Nobody listening: the test keeps trying until it is stopped.
    w.TXT_PORT()->setText(QString::number(qztest::FakeScale::portaLibera()));
    w.CmdTest()->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return w.LOG()->text() == QStringLiteral("ERR. CONNESSIONE!"); }));
    // An error does not end the test by itself: it is still running and only "Interrompi" closes
    // it.
    EXPECT_TRUE(w.testInCorso());
    w.CmdStop()->click();
    EXPECT_FALSE(w.testInCorso());
    EXPECT_EQ(w.LASTERR()->text(), QStringLiteral("INTERROTTO!"));
    EXPECT_TRUE(w.Pannello()->isHidden());
    // Written as the link writes a refused connection.
    EXPECT_EQ(qz::Connessione.NumErrore, 10061);
    EXPECT_EQ(qz::Connessione.DescErrore, QStringLiteral("Connessione rifiutata dalla bilancia"));

    // A send after the stopped test runs normally; a port that is no number is refused.
    w.TXT_PORT()->setText(QString::number(scala.porta()));
    scegli(w, tinta(8, 2, Qt::black));
    w.CmdTX()->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return !w.invioInCorso(); }));
    // The record was not emptied, so the two blanks of the connection test still count, followed
    // by the header and two rows of this logo.
    EXPECT_EQ(scala.messaggi().size(), 2 + 3);
    db.domande.asked.clear();
    // Digits followed by a letter: a lenient conversion would read 10 and try to connect.
    w.TXT_PORT()->setText(QStringLiteral("10x"));
    w.CmdTX()->click();
    w.CmdTest()->click();
    // Both buttons check the port before doing anything, and each gives its own message.
    EXPECT_EQ(db.domande.asked, QStringList({"Numero porta non valido!", "Numero porta non valido!"}));
}

TEST_F(Logo, AJobHoldingTheLinkKeepsItsAddressAndErrorFields)
{
    qz::Connessione.IP = QStringLiteral("10.1.2.3");
    qz::Connessione.Porta = QStringLiteral("1001");
    FrmTXLogo w;
    // The boxes start from the shared address; the next two lines then make them differ from it,
    // so that a write back to the globals would be seen.
    EXPECT_EQ(w.TXT_IP()->text(), QStringLiteral("10.1.2.3"));
    w.TXT_IP()->setText(scala.host());
    w.TXT_PORT()->setText(QString::number(scala.porta()));
    {
        // Holds the link until the end of this block; the checks inside depend on it being alive.
        qz::LinkJob job;
        ASSERT_TRUE(job.ok());
        scegli(w, tinta(8, 2, Qt::black));
        w.CmdTX()->click();
        ASSERT_TRUE(qztest::attendiFinche([&] { return !w.invioInCorso(); }));
        EXPECT_EQ(scala.messaggi().size(), 3) << "the logo still goes out on the window's own socket";
        // A send normally makes the boxes the link's address, but while a job holds the link that
        // address must stay the job's own.
        EXPECT_EQ(qz::Connessione.IP, QStringLiteral("10.1.2.3"));
        EXPECT_EQ(qz::Connessione.Porta, QStringLiteral("1001"));

        // A refused test does not put its error into the job's fields.
        w.TXT_PORT()->setText(QString::number(qztest::FakeScale::portaLibera()));
        w.CmdTest()->click();
        ASSERT_TRUE(qztest::attendiFinche([&] { return w.LOG()->text() == QStringLiteral("ERR. CONNESSIONE!"); }));
        w.CmdStop()->click();
        // The same refused test with the link free leaves 10061 here.
        EXPECT_EQ(qz::Connessione.NumErrore, 0);
        EXPECT_TRUE(qz::Connessione.DescErrore.isEmpty());
        EXPECT_EQ(qz::Connessione.Porta, QStringLiteral("1001"));
    }
    // With the link free the boxes become the link's address again.
    w.TXT_PORT()->setText(QString::number(scala.porta()));
    w.CmdTest()->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return db.domande.asked.contains(QStringLiteral("BILANCIA CONNESSA!")); }));
    // The job ended with the block above, so this test may write the address from the boxes again.
    EXPECT_EQ(qz::Connessione.IP, scala.host());
    EXPECT_EQ(qz::Connessione.Porta, QString::number(scala.porta()));
}

TEST_F(Logo, ClosingTheWindowEndsASendThatGetsNoAnswer)
{
    scala.setScript([](int n, const QByteArray&) {
        // The header and row 0 (messages 0 and 1) are answered and row 1 is not, so the third
        // message leaves the send waiting.
        return n >= 2 ? qztest::AzioneScala::nessuna() : qztest::AzioneScala::ok();
    });
    FrmTXLogo w;
    scegli(w, tinta(8, 5, Qt::black));
    w.CmdTX()->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return scala.messaggi().size() == 3; }));
    EXPECT_TRUE(w.invioInCorso());
    w.CmdEsci()->click();
    // Leaving through "Esci" ends the pending send within the click, without waiting for an answer
    // or a timeout.
    EXPECT_FALSE(w.invioInCorso());
    EXPECT_FALSE(w.isVisible());
}
