// FTP against a real server (pyftpdlib) on loopback, and the upload of a
// scale's own picture between "p" and "r".
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <curl/curl.h>
#include <functional>

#include "database.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "helper_ftpserver.h"
#include "ini.h"
#include "link.h"
#include "prepara.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;

namespace {

// The image is 70002 bytes long: "BM" and then a pattern that runs through all 256 byte values,
// since 7 and 256 share no factor. It therefore holds zeros, CRs and LFs, and a transfer that
// stops at a zero or converts line ends would not give the same bytes back.
QByteArray immagine()
{
    QByteArray b("BM");
    for (int i = 0; i < 70000; ++i)
        b += static_cast<char>(i * 7 % 256);
    return b;
}

// Call this after the commands under test, as it reads the logs as they stand at that moment. The
// secret must not be empty: every text contains the empty one, so the check would fail.
void nessunSegreto(const qztest::ProgramFolder& pf, const QString& segreto)
{
    for (const char* log : {"LOG_TX.TXT", "LOG_OPERAZIONI.TXT"})
        EXPECT_FALSE(pf.read(QString::fromLatin1(log)).contains(segreto.toLatin1())) << log;
}

} // namespace

// The scale needs its pauses after the FTP open and close; the windows go
// on being drawn meanwhile.
TEST(FtpLink, OpenAndCloseKeepTheirPauseWhileTimersRun)
{
    qztest::ProgramFolder pf;
    int battiti = 0;
    QTimer battito;
    // The test runs no event loop of its own, so a beat is counted only if the call being timed
    // lets events through while it waits.
    QObject::connect(&battito, &QTimer::timeout, [&] { ++battiti; });
    battito.start(50);
    for (const auto& passo : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"APRE_FTP", [] { APRE_FTP(QStringLiteral("127.0.0.2")); }}, {"CHIUDE_FTP", [] { CHIUDE_FTP(); }}}) {
        // Starting from zero for each step keeps the beats of the opening from counting for the
        // closing.
        battiti = 0;
        QElapsedTimer t;
        t.start();
        passo.second();
        EXPECT_GE(t.elapsed(), 2000) << passo.first;
        // A 50 ms timer can beat about 40 times in two seconds; asking for 10 leaves room for a
        // slow machine but still catches a blocking wait.
        EXPECT_GE(battiti, 10) << passo.first;
    }
}

TEST(FtpLink, CommandsAgainstARealServer)
{
    qztest::ProgramFolder pf;
    qztest::FtpServer srv;
    ASSERT_TRUE(srv.avvia()) << srv.errore().toStdString();
    srv.configuraLink();
    const QByteArray ani1 = immagine();
    srv.scrivi("THMT/ANI001.BIN", ani1);
    pf.write("ANI002.BIN", "seconda immagine");
    pf.write("ani003.bin", "terza");

    // Connessione outlives the single test, so it is reset here; the checks for error 0 below
    // would otherwise see what an earlier test left.
    Connessione = ConnessioneT{};
    // Octets padded with zeros must lead to the same host as 127.0.0.2.
    APRE_FTP(QStringLiteral("127.000.000.002"));
    EXPECT_TRUE(VERIFICA_FTP_LIBERO());
    CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
    EXPECT_EQ(Connessione.NumErrore, 0);
    EXPECT_EQ(CARTELLA_FTP(), QStringLiteral("THMT"));

    ELENCA_FILE_FTP();
    EXPECT_TRUE(Connessione.ListaFtp.contains(QStringLiteral("ANI001.BIN"))) << Connessione.ListaFtp.toStdString();
    EXPECT_TRUE(Connessione.ListaFtp.endsWith(QStringLiteral("\r\n"))) << Connessione.ListaFtp.toUtf8().toHex().toStdString();

    EXPECT_TRUE(RICEVI_FILE_FTP(pf.file("scaricata.bin"), QStringLiteral("ANI001.BIN")));
    EXPECT_EQ(pf.read("scaricata.bin"), ani1);

    // The remote name has no folder in it, so the file lands in the folder chosen before, THMT.
    EXPECT_TRUE(INVIA_FILE_FTP(pf.file("ANI002.BIN"), QStringLiteral("ANI002.BIN")));
    EXPECT_EQ(srv.leggi("THMT/ANI002.BIN"), QByteArray("seconda immagine"));
    INVIA_FILE_FTP(pf.file("ani003.bin"), QStringLiteral("ani003.bin"));
    // This has to hold before the delete: were the file not there, the check that it is gone would
    // pass without proving anything.
    ASSERT_TRUE(srv.esiste("THMT/ani003.bin"));
    CANCELLA_FILE_FTP(QStringLiteral("ANI003.BIN"));  // sent in lower case
    EXPECT_FALSE(srv.esiste("THMT/ani003.bin"));

    // A download that fails says so and leaves the local file as it was;
    // so does one whose local file cannot be written.
    pf.write("resta.bin", "prima");
    EXPECT_FALSE(RICEVI_FILE_FTP(pf.file("resta.bin"), QStringLiteral("MANCA.BIN")));
    EXPECT_EQ(pf.read("resta.bin"), QByteArray("prima"));
    EXPECT_FALSE(ScaleLink::corrente().ftp().errore().isEmpty());
    // The remote file exists this time, so only the missing local folder can make the download
    // fail.
    EXPECT_FALSE(RICEVI_FILE_FTP(pf.file("nessuna/cartella/a.bin"), QStringLiteral("ANI001.BIN")));
    EXPECT_TRUE(ScaleLink::corrente().ftp().errore().startsWith(QStringLiteral("Impossibile scrivere il file "))) <<
        ScaleLink::corrente().ftp().errore().toStdString();
    // An upload of a missing file fails: the result says so and the trace
    // log names the file, the error number is left alone.
    EXPECT_FALSE(INVIA_FILE_FTP(pf.file("manca.bin"), QStringLiteral("MANCA.BIN")));
    EXPECT_FALSE(srv.esiste("THMT/MANCA.BIN"));
    EXPECT_EQ(Connessione.NumErrore, 0);
    EXPECT_TRUE(pf.read("LOG_TX.TXT").contains("ERRORE |Invio FTP di MANCA.BIN non riuscito: File "));

    // A folder change the server refuses: error 1, folder kept.
    CAMBIA_CARTELLA_FTP(QStringLiteral("NESSUNA"));
    EXPECT_EQ(Connessione.NumErrore, 1);
    EXPECT_EQ(Connessione.DescErrore, QStringLiteral("Impossibile connettersi"));
    // CARTELLA_FTP still gives the last folder the server accepted, not the one just asked for.
    EXPECT_EQ(CARTELLA_FTP(), QStringLiteral("THMT"));
    CHIUDE_FTP();
    EXPECT_TRUE(VERIFICA_FTP_LIBERO());

    // An empty address prepares nothing: the next command runs against the
    // server set up before, from its log-on folder.
    Connessione.NumErrore = 0;
    APRE_FTP(QString());
    CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
    EXPECT_EQ(Connessione.NumErrore, 0);
    EXPECT_EQ(CARTELLA_FTP(), QStringLiteral("THMT"));
    CHIUDE_FTP();
    nessunSegreto(pf, srv.password());
}

TEST(FtpLink, LogOnThatCannotSucceed)
{
    qztest::ProgramFolder pf;
    qztest::FtpServer srv;
    ASSERT_TRUE(srv.avvia()) << srv.errore().toStdString();
    srv.configuraLink();
    srv.scrivi("THMT/ANI001.BIN", "x");

    // A null password stands for the server's own, so those cases can fail only because of the
    // address.
    struct Caso { const char* indirizzo; const char* password; };
    const Caso casi[] = {
        {"127.0.0.2", "sbagliata"},   // refused log-on
        {"1.2.x.4", nullptr},         // not an address
        {"127.0.0.2\r\nDELE x", nullptr},
    };
    for (const Caso& c : casi) {
        // The setting lasts from one round to the next: without this line the wrong password of
        // the first case would still be in use in the other two.
        SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), c.password ? QString::fromLatin1(c.password) : srv.password());
        Connessione = ConnessioneT{};
        // An old list is put in so that the check below shows a failed listing empties it, rather
        // than finding it empty from the start.
        Connessione.ListaFtp = QStringLiteral("vecchia");
        APRE_FTP(QString::fromLatin1(c.indirizzo));
        CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
        EXPECT_EQ(Connessione.NumErrore, 1) << c.indirizzo;
        // The folder change has already set 1. With -1 in its place, the 1 expected next can come
        // only from ELENCA_FILE_FTP.
        Connessione.NumErrore = -1;
        ELENCA_FILE_FTP();
        EXPECT_EQ(Connessione.NumErrore, 1) << c.indirizzo;
        EXPECT_TRUE(Connessione.ListaFtp.isEmpty());
        CHIUDE_FTP();
    }
    EXPECT_TRUE(srv.esiste("THMT/ANI001.BIN"));
    nessunSegreto(pf, QStringLiteral("sbagliata"));
}

TEST(FtpLink, ScalePictureArrivesBetweenPAndR)
{
    qztest::ProgramFolder pf;
    qztest::FtpServer srv;
    ASSERT_TRUE(srv.avvia()) << srv.errore().toStdString();
    srv.configuraLink();
    qztest::FakeScale scala;
    ASSERT_TRUE(scala.avvia());
    scala.punta();

    // What the FTP root holds at the moment each command reaches the scale.
    QMutex m;
    QList<QByteArray> visto;
    // The callback reads the server's folder while the command is being handled, which ties the
    // state of the upload to "p" and to "r". The lock keeps two callbacks from adding to the list
    // at once.
    scala.suMessaggio([&](int, const QByteArray&) {
        QMutexLocker l(&m);
        visto << srv.leggi("Logo0001.bmp");
    });

    const QByteArray foto = immagine();
    // INVIA_LOGO_BILANCIA finds the picture by the scale's number, padded to five digits: 3 gives
    // 00003TXBIL.BMP. The name on the server stays Logo0001.bmp whatever the scale.
    pf.write("00003TXBIL.BMP", foto);
    Connessione.NumErrore = 0;
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);
    QStringList avvisi;
    EXPECT_TRUE(INVIA_LOGO_BILANCIA(3, [&](const QString& t) { avvisi << t; }));
    CHIUDE_CONNESSIONE();

    EXPECT_EQ(scala.messaggi(), (QList<QByteArray>{"p", "r"}));
    // One connection is opened by APRE_CONNESSIONE, the other within INVIA_LOGO_BILANCIA.
    EXPECT_EQ(scala.connessioni(), 2);
    ASSERT_EQ(visto.size(), 2);
    // Nothing is there yet at "p", and at "r" the whole picture is: the upload starts after the
    // first and ends before the second.
    EXPECT_TRUE(visto[0].isEmpty());
    EXPECT_EQ(visto[1], foto);
    EXPECT_EQ(srv.leggi("Logo0001.bmp"), foto);
    EXPECT_EQ(avvisi, QStringList{QStringLiteral("Invio in corso...")});
    nessunSegreto(pf, srv.password());
}

TEST(FtpLink, WholeSettingsRunUploadsInPlaceOfThePictureRows)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    qztest::FtpServer srv;
    ASSERT_TRUE(srv.avvia()) << srv.errore().toStdString();
    srv.configuraLink();
    qztest::FakeScale scala;
    ASSERT_TRUE(scala.avvia());

    const QByteArray foto = immagine();
    a.cartella.write("foto.bmp", foto);
    // The picture goes in through the database, because preparing the settings is what writes the
    // file that the upload then reads.
    SALVA_IMMAGINE_DB(1, a.cartella.file("foto.bmp"), true);
    a.aggiorna("BILANCE", "ID", 1, {{"IP", "127.0.0.2"}, {"Porta", scala.porta()}});
    scala.punta();

    const bool fermo = false;
    ASSERT_EQ(PREPARA_RICHIESTA(TIPO_DATI_BILANCIA, 0, 1, 1, fermo), 49);
    const QList<QByteArray> coda = a.coda();

    // The send loop as the transmit window runs it.
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);
    for (qsizetype i = 0; i < coda.size(); ++i) {
        // The bound comes first, so that the last two rows are never read past the end of the
        // queue.
        if (i + 2 < coda.size() && E_GRUPPO_LOGO(coda[i], coda[i + 1], coda[i + 2])) {
            INVIA_LOGO_BILANCIA(1);
            // With the group at rows 38 to 40, i goes from 38 to 40 here and the loop's own step
            // brings it to 41, the first operator row.
            i += 2;
            continue;
        }
        Connessione.Testo = coda[i];
        // Clearing the answer keeps the one to the row before from passing for the answer to this
        // one.
        Connessione.Risposta.clear();
        INVIA_MESSAGGIO();
    }
    // Read before closing but checked after, so the connection is closed in either case. It shows
    // that the link is still up after the picture and the rows behind it.
    const bool viva = CONNESSIONE_ATTIVA();
    CHIUDE_CONNESSIONE();

    EXPECT_TRUE(viva);
    // The three queued picture rows become two messages, the marker in the middle never reaching
    // the scale: 38 + 2 + 8 = 48, the count expected of the TX and RX lines too.
    const QList<QByteArray> attesi = coda.mid(0, 38) + QList<QByteArray>{"p", "r"} + coda.mid(41);
    EXPECT_EQ(scala.messaggi(), attesi);
    EXPECT_EQ(srv.leggi("Logo0001.bmp"), foto);

    // Trace: every message sent has its TX line and, answered, its RX line.
    const QList<QByteArray> log = a.righeLogTx();
    int tx = 0, rx = 0, connessioni = 0;
    for (const QByteArray& r : log) {
        tx += r.startsWith("TX |");
        rx += r.startsWith("RX |");
        connessioni += r == "   |Connesso!|";
    }
    EXPECT_EQ(tx, 48);
    EXPECT_EQ(rx, 48);
    EXPECT_EQ(connessioni, 2);
    // The trace writes unprintable bytes as decimal numbers in brackets; this is the first row of
    // the queue, with its two zeros and its CR LF.
    EXPECT_TRUE(log.contains("TX |[20][3]W0504[0][0][13][10]|"));
    EXPECT_TRUE(log.contains("TX |p|"));
    EXPECT_TRUE(log.contains("TX |r|"));
}

// What a failed command tells the user: the common failures in Italian,
// seen on a real server; any other keeps libcurl's words after "Errore FTP: ".
TEST(FtpLink, FailuresAreToldInItalian)
{
    qztest::ProgramFolder pf;
    qztest::FtpServer srv;
    ASSERT_TRUE(srv.avvia()) << srv.errore().toStdString();
    srv.configuraLink();
    srv.scrivi("THMT/ANI001.BIN", "x");
    // Each case gives the command to run after APRE_FTP and the exact text that errore() must hold
    // afterwards.
    struct Caso {
        const char* nome;
        const char* password; // nullptr: the right one
        std::function<void()> comando;
        QString atteso;
    };
    const Caso casi[] = {
        {"wrong password", "sbagliata", [] { CAMBIA_CARTELLA_FTP(QStringLiteral("THMT")); },
         "Accesso FTP rifiutato (utente o password)"},
        {"missing file", nullptr,
         [&pf] { RICEVI_FILE_FTP(pf.file("manca.bin"), QStringLiteral("MANCA.BIN")); },
         "File non trovato sul server FTP"},
        {"received file not writable", nullptr,
         [&pf] { RICEVI_FILE_FTP(pf.file("NESSUNA/ani.bin"), QStringLiteral("ANI001.BIN")); },
         "Impossibile scrivere il file " + pf.file("NESSUNA/ani.bin") + ": File o cartella inesistente"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), c.password ? QString::fromLatin1(c.password) : srv.password());
        Connessione = ConnessioneT{};
        APRE_FTP(srv.host());
        // The file commands need to be in THMT first. With the wrong password the folder change is
        // itself the command under test, so it is not run twice.
        if (!c.password)
            CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
        c.comando();
        EXPECT_EQ(ScaleLink::corrente().ftp().errore().toStdString(), c.atteso.toStdString());
        CHIUDE_FTP();
    }
    // Nothing listens: refused.
    srv.ferma();
    // The right password is in place, so the stopped server is the only cause left for the
    // failure.
    SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), srv.password());
    APRE_FTP(srv.host());
    CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
    EXPECT_EQ(ScaleLink::corrente().ftp().errore(), QStringLiteral("Server FTP non raggiungibile"));
    CHIUDE_FTP();

    // The rest: libcurl's words behind an Italian lead-in.
    EXPECT_EQ(motivoCurl(CURLE_SSL_CONNECT_ERROR).left(11), QStringLiteral("Errore FTP:"));
    EXPECT_EQ(motivoCurl(CURLE_OK), QString());
}
