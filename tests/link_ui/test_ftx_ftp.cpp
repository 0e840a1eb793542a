// The scale's own picture goes to a real FTP server (pyftpdlib on loopback)
// between the one-byte commands "p" and "r", alone or inside a whole
// settings run; the file that arrives is the picture of the scale sent to.
#include "test_ftx_comune.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPushButton>

#include "helper_ftpserver.h"
#include "link.h"
#include "prepara.h"

using namespace ftxtest;
using qz::FTX;

namespace {

QByteArray bmp(QRgb colore, int larghezza)
{
    QImage img(larghezza, 3, QImage::Format_RGB32);
    img.fill(colore);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return b;
}

class Logo : public FtxProva {
protected:
    void SetUp() override
    {
        FtxProva::SetUp();
        ASSERT_TRUE(ftp.avvia()) << ftp.errore().toStdString();
        ftp.configuraLink();
        aggiungiBilancia(7, scala.host(), scala.porta());
        salvaLogo(1, bmp(qRgb(255, 0, 0), 5));
        salvaLogo(7, bmp(qRgb(0, 0, 255), 9));
        // What the FTP server holds when the scale reads each command.
        scala.suMessaggio([this](int, const QByteArray& m) {
            if (m != "p" && m != "r")
                return;
            QMutexLocker l(&mutex);
            alComando << m + ":" + (ftp.esiste("Logo0001.bmp") ? ftp.leggi("Logo0001.bmp") : QByteArray("-"));
        });
    }
    void salvaLogo(int id, const QByteArray& byte)
    {
        const QString file = db.cartella.file(QStringLiteral("logo%1.bmp").arg(id));
        db.cartella.write(QStringLiteral("logo%1.bmp").arg(id), byte);
        qz::SALVA_IMMAGINE_DB(static_cast<int16_t>(id), file, true);
        loghi.insert(id, byte);
    }
    QList<QByteArray> comandi() const
    {
        QMutexLocker l(&mutex);
        return alComando;
    }

    qztest::FtpServer ftp;
    QMap<int, QByteArray> loghi;
    mutable QMutex mutex;
    QList<QByteArray> alComando;
};

} // namespace

TEST_F(Logo, ThePictureOfTheScaleArrivesBetweenPAndR)
{
    auto w = apri(qz::TIPO_LOGO_BILANCIA, 0, 7);
    EXPECT_EQ(w->windowTitle(), "INVIO : LOGO BILANCIA");
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Invio terminato");
    EXPECT_EQ(ricevuti(), Messaggi({"p", "r"}));
    EXPECT_EQ(scala.ricevuti(), QByteArray("pr"));
    EXPECT_EQ(scala.connessioni(), 2);
    EXPECT_EQ(comandi(), Messaggi({"p:-", "r:" + loghi[7]}));
    EXPECT_EQ(ftp.leggi("Logo0001.bmp"), loghi[7]);
    EXPECT_EQ(db.cartella.read("00007TXBIL.BMP"), loghi[7]);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 7);
}

TEST_F(Logo, AWholeSettingsRunUploadsInPlaceOfThePictureRows)
{
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPause(20, 2);
    w->BT_SCELTA(4)->click();
    EXPECT_EQ(w->windowTitle(), "INVIO : DATI BILANCIA");
    EXPECT_EQ(w->richiesta().IdBilDest, 1);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Invio terminato");

    // 49 queued rows; the marker between "p" and "r" never goes on the wire.
    const QList<QByteArray> coda = db.coda();
    ASSERT_EQ(coda.size(), 49);
    EXPECT_EQ(coda.at(38), "p");
    EXPECT_TRUE(qz::E_MARCA_LOGO(coda.at(39)));
    EXPECT_EQ(coda.at(40), "r");
    QList<QByteArray> attesi = coda;
    attesi.removeAt(39);
    EXPECT_EQ(ricevuti(), attesi);
    EXPECT_FALSE(scala.ricevuti().contains("TXBIL"));
    EXPECT_EQ(scala.connessioni(), 2);
    EXPECT_EQ(comandi(), Messaggi({"p:-", "r:" + loghi[1]}));
}

// An FTP server that refuses the log-on: "p" and "r" still go out, the
// picture does not, and the run says so (the reason in the trace log).
TEST_F(Logo, ARefusedFtpLogOnEndsSayingThePictureWasNotSent)
{
    qz::SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), QStringLiteral("Sbagliata.1"));
    const char* nonInviata = "Immagine non inviata alla bilancia: invio non completato";

    auto w = apri(qz::TIPO_LOGO_BILANCIA, 0, 7);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), nonInviata);
    EXPECT_EQ(w->esito(), FTX::Esito::ImmagineNonInviata);
    EXPECT_EQ(ricevuti(), Messaggi({"p", "r"}));
    EXPECT_FALSE(ftp.esiste("Logo0001.bmp"));
    const QByteArray traccia = db.cartella.read("LOG_TX.TXT");
    EXPECT_TRUE(traccia.contains("ERRORE |Invio FTP di Logo0001.bmp non riuscito: Accesso FTP rifiutato"))
        << traccia.toStdString();
    EXPECT_FALSE(traccia.contains("Sbagliata"));

    // "Invia Dati Bilancia": the other settings still go, the end says the
    // picture did not.
    scala.azzera();
    w->close();
    w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPause(20, 2);
    w->BT_SCELTA(4)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), nonInviata);
    EXPECT_EQ(ricevuti().size(), 48);
    EXPECT_FALSE(ftp.esiste("Logo0001.bmp"));
}

// The answers to "p" and "r" are read like any other: a scale silent at
// either is reported, and an "r" answered late is not taken for the answer
// of the message after it.
TEST_F(Logo, TheAnswersToPAndRAreReadAndALateOneIsNotTakenForTheNext)
{
    const struct {
        const char* nome;
        QByteArray comando;
        qztest::AzioneScala azione;
    } casi[] = {
        {"silent at p", "p", qztest::AzioneScala::nessuna()},
        {"silent at r", "r", qztest::AzioneScala::nessuna()},
        {"late at r", "r", qztest::AzioneScala::ritardata(5600, "OK-R\r\n")},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        scala.azzera();
        QFile::remove(db.cartella.file("LOG_TX.TXT"));
        const QByteArray comando = c.comando;
        const qztest::AzioneScala azione = c.azione;
        scala.setScript([comando, azione](int, const QByteArray& m) {
            return m == comando ? azione : qztest::AzioneScala::ok();
        });
        auto w = apri(qz::TIPO_INTERATTIVO);
        w->impostaPause(20, 2);
        w->BT_SCELTA(4)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->MESS()->text(), "Invio non completato: messaggi senza risposta n. 1")
            << w->MESS()->text().toStdString();
        EXPECT_EQ(w->esito(), FTX::Esito::SenzaRisposta);
        // The rest of the settings went out, each answered.
        EXPECT_EQ(ricevuti().size(), 48);
        // The late "r" answer is thrown away as such, never read as the
        // next message's: no "RX" line carries it.
        const QList<QByteArray> log = logTx();
        int errori = 0;
        for (const QByteArray& riga : log) {
            errori += riga.startsWith("ERRORE |") ? 1 : 0;
            if (riga.startsWith("RX |")) {
                EXPECT_FALSE(riga.contains("OK-R")) << riga.constData();
            }
        }
        EXPECT_GT(errori, 0);
    }
}

// A scale with no stored picture (every scale of a new database) has no
// picture to upload: its settings send ends done, and a send to all goes on
// to the next scale.
TEST_F(Logo, AScaleWithoutAPictureIsSentItsSettingsAndTheSendToAllGoesOn)
{
    qz::Archivio.DB->execute("DELETE FROM IMGBIL WHERE Cod = 1");
    qztest::FakeScale seconda;
    ASSERT_TRUE(seconda.avvia());
    aggiungiBilancia(2, seconda.host(), seconda.porta());
    for (const Destinatari& c : kUnaOTutte) {
        SCOPED_TRACE(c.nome);
        banco({{"IDBIL02", 2}, {"FLGTUTTE", c.tutte}});
        scala.azzera();
        seconda.azzera();
        auto w = apri(qz::TIPO_INTERATTIVO);
        w->impostaPause(20, 2);
        w->BT_SCELTA(4)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->MESS()->text(), c.testo) << w->MESS()->text().toStdString();
        EXPECT_FALSE(scala.messaggi().isEmpty());
        EXPECT_EQ(seconda.messaggi().isEmpty(), c.tutte == 0);
        EXPECT_FALSE(ftp.esiste("Logo0001.bmp"));
    }
}

TEST_F(Logo, OfflineThePictureStillGoesByFtpToTheLocalAddress)
{
    // The TCP link is offline on 127.0.0.1; the picture's FTP steps are not.
    qztest::FtpServer locale(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(locale.avvia()) << locale.errore().toStdString();
    locale.configuraLink();
    puntaBilancia(7, QStringLiteral("127.0.0.1"), 1001);

    auto w = apri(qz::TIPO_LOGO_BILANCIA, 0, 7);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Invio terminato");
    EXPECT_EQ(w->esito(), FTX::Esito::Completo);
    EXPECT_EQ(locale.leggi("Logo0001.bmp"), loghi[7]);
    EXPECT_FALSE(ftp.esiste("Logo0001.bmp"));
    EXPECT_EQ(scala.connessioni(), 0);
    for (const QByteArray& riga : logTx())
        EXPECT_FALSE(riga.startsWith("TX |") || riga.startsWith("RX |")) << riga.constData();
}
