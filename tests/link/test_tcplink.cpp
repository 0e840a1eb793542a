// The TCP link against the tests' own scale on 127.0.0.2.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>

#include "ask.h"
#include "helper_fakescale.h"
#include "link.h"
#include "protocollo.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;
using qztest::AzioneScala;
using qztest::FakeScale;

namespace {

// Gives the log as lines without their ends. The empty piece that split() leaves after the final
// newline is removed, otherwise last() and the exact list comparisons would see one line too many.
QList<QByteArray> righeLog(const qztest::ProgramFolder& pf, const QString& nome = QStringLiteral("LOG_TX.TXT"))
{
    QList<QByteArray> out = pf.read(nome).split('\n');
    for (QByteArray& r : out)
        if (r.endsWith('\r'))
            r.chop(1);
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Lines holding a text.
int conta(const QList<QByteArray>& righe, const QByteArray& testo)
{
    int n = 0;
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    for (const QByteArray& r : righe)
        n += r.contains(testo) ? 1 : 0;
    return n;
}

// Clears the old answer first. INVIA_MESSAGGIO leaves Risposta alone when the link is down, so a
// stale OK could otherwise be taken for a new one. Tests that check exactly this set the fields by
// hand.
void invia(const QByteArray& testo)
{
    Connessione.Testo = testo;
    Connessione.Risposta.clear();
    INVIA_MESSAGGIO();
}

// Connessione is a global shared by all the tests, so it is reset both before and after each one.
// The scale is started first and the connection then pointed at it; each test opens the link
// itself, after setting the scale's actions where it needs them.
class TcpLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        Connessione = ConnessioneT{};
        ASSERT_TRUE(scala.avvia());
        scala.punta();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, so a link left open by a broken test does not
        // reach the next one.
        CHIUDE_CONNESSIONE();
        Connessione = ConnessioneT{};
    }
    qztest::ProgramFolder pf;
    FakeScale scala;
};

} // namespace

TEST(TcpOffline, EveryMessageIsAnsweredOkWithoutSocketOrLog)
{
    qztest::ProgramFolder pf;
    Connessione = ConnessioneT{};
    Connessione.IP = QStringLiteral("127.0.0.1");
    Connessione.Porta = QStringLiteral("1001");
    // Starts from a non-zero error, so that the 0 below shows it was cleared by opening the
    // connection.
    Connessione.NumErrore = 5;
    APRE_CONNESSIONE();
    EXPECT_EQ(Connessione.NumErrore, 0);
    // The offline address counts as an active connection although no socket is opened, as the last
    // check of this test confirms.
    EXPECT_TRUE(CONNESSIONE_ATTIVA());
    Connessione.Risposta = "ABC";
    Connessione.Testo = "\x05\x01" "000001W00100\r\n";
    INVIA_MESSAGGIO();
    EXPECT_EQ(Connessione.Risposta, QByteArray("OK\r\n"));
    EXPECT_EQ(Connessione.NumErrore, 0);
    CHIUDE_CONNESSIONE();
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("LOG_TX.TXT"))));
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("LOG_OPERAZIONI.TXT"))));
    EXPECT_EQ(ScaleLink::corrente().socket().state(), QAbstractSocket::UnconnectedState);
}

TEST_F(TcpLink, SendsEachMessageUnchangedAndTracesIt)
{
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);
    EXPECT_TRUE(Connessione.DescErrore.isEmpty());
    // The second message carries NUL bytes, so its length is given: 2 + 6 + 1 + 2 + 3 + 2 = 16. It
    // shows that neither the link nor the trace stops at a NUL.
    const QList<QByteArray> messaggi = {
        QByteArray("\x05\x01" "000012W00150\r\n"),
        QByteArray("\x05\x13" "000012WAB\0\0\0\r\n", 16),
        QByteArray("p"),
    };
    for (const QByteArray& m : messaggi) {
        invia(m);
        EXPECT_EQ(Connessione.Risposta, QByteArray("OK\r\n"));
        EXPECT_EQ(Connessione.NumErrore, 0);
    }
    CHIUDE_CONNESSIONE();
    EXPECT_FALSE(CONNESSIONE_ATTIVA());
    EXPECT_EQ(scala.ricevuti(), messaggi.join());
    EXPECT_EQ(scala.messaggi(), messaggi);

    const QByteArray porta = QByteArray::number(scala.porta());
    // In the trace, control bytes are written as decimal numbers in brackets, so the sub byte 0x13
    // reads [19] and CR LF reads [13][10]. Connection lines have blanks where messages have TX or
    // RX.
    const QList<QByteArray> attese = {
        "   |Connessione in corso su IP=127.0.0.2 Port=" + porta + "|",
        "   |Connesso!|",
        "TX |[5][1]000012W00150[13][10]|",
        "RX |OK[13][10]|",
        "TX |[5][19]000012WAB[0][0][0][13][10]|",
        "RX |OK[13][10]|",
        "TX |p|",
        "RX |OK[13][10]|",
    };
    EXPECT_EQ(righeLog(pf), attese);
    // The operations log gets only the connection attempt, without the bars, and none of the
    // messages.
    EXPECT_EQ(righeLog(pf, QStringLiteral("LOG_OPERAZIONI.TXT")),
              QList<QByteArray>{"Connessione in corso su IP=127.0.0.2 Port=" + porta});
}

TEST_F(TcpLink, AnswersThatComeLateSplitOrAsErrors)
{
    // Message 0: split answer; 1: error answer; 2: none; 3: answered after
    // the wait ended, while the window was busy; 4: gets its own answer,
    // never the late one of message 3.
    scala.azione(0, AzioneScala::divisa({"O", "K\r\n"}, 100));
    scala.azione(1, AzioneScala::testo("E2\r\n"));
    scala.azione(2, AzioneScala::nessuna());
    // The 5300 ms must be longer than the link's wait for an answer, but by less than the 1000 ms
    // pause further down. Otherwise the answer would arrive in time, or not until message 4 is
    // already under way. A change to that wait means changing these two numbers as well.
    scala.azione(3, AzioneScala::ritardata(5300, "LATE\r\n"));
    scala.azione(4, AzioneScala::testo("OK4\r\n"));
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);

    // An error answer and a missing answer are both told by Risposta alone; NumErrore stays 0 in
    // the loop because the connection itself is still good.
    struct Atteso { QByteArray risposta; bool errore; };
    const Atteso attesi[] = {
        {"OK\r\n", false}, {"E2\r\n", true}, {"", false}, {"", false}, {"OK4\r\n", false},
    };
    for (int i = 0; i < 5; ++i) {
        // The sub byte is the message number, '0' to '4', so each request can be told apart in the
        // trace.
        invia("\x06" + QByteArray(1, static_cast<char>('0' + i)) + "000001WRIGA\r\n");
        EXPECT_EQ(Connessione.Risposta, attesi[i].risposta) << i;
        EXPECT_EQ(ESITO_ERRORE(Connessione.Risposta), attesi[i].errore) << i;
        EXPECT_EQ(Connessione.NumErrore, 0) << i;
        if (i == 3)
            QThread::msleep(1000); // the late answer lands while nobody reads
    }
    EXPECT_EQ(scala.messaggi().size(), 5);
    // Two messages went unanswered within the wait: no RX line after them.
    const QList<QByteArray> log = righeLog(pf);
    EXPECT_EQ(conta(log, "TX |"), 5);
    // Only messages 0, 1 and 4 were answered in time. The split answer of message 0 counts once,
    // because its two pieces are joined before they are logged.
    EXPECT_EQ(conta(log, "RX |"), 3);
    EXPECT_EQ(log.count("RX |E2[13][10]|"), 1);
    EXPECT_EQ(log.count("RX |OK4[13][10]|"), 1);
    // The late answer is thrown away before the next request, and logged
    // as such: never as an answer.
    EXPECT_EQ(conta(log, "LATE"), 1);
    EXPECT_EQ(conta(log, "RX |LATE"), 0);
    EXPECT_EQ(conta(log, "ERRORE |LATE"), 1);
}

TEST_F(TcpLink, AnAnswerWithoutEndIsHeldWithinBounds)
{
    // Eight megabytes with no line end: the answer and its trace line stay
    // small, and the link stays up.
    const QByteArray fiume(8 * 1024 * 1024, 'X');
    scala.azione(0, AzioneScala::testo(fiume));
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);
    invia("\x06" "0000001WA\r\n");
    EXPECT_GT(Connessione.Risposta.size(), 0);
    EXPECT_LE(Connessione.Risposta.size(), 64 * 1024);
    // Compares the answer with as many X as it holds: the exact length is left open, only the
    // content is fixed.
    EXPECT_EQ(Connessione.Risposta, QByteArray(Connessione.Risposta.size(), 'X'));
    EXPECT_EQ(Connessione.NumErrore, 0);
    EXPECT_TRUE(CONNESSIONE_ATTIVA());
    EXPECT_LT(QFileInfo(pf.file("LOG_TX.TXT")).size(), 1024 * 1024);
}

TEST_F(TcpLink, ScaleThatClosesMidRun)
{
    // Actions are numbered from 0, so the first message is answered and the scale closes on the
    // second.
    scala.azione(1, AzioneScala::chiudi());
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);
    invia("\x06" "0000001WA\r\n");
    EXPECT_EQ(Connessione.Risposta, QByteArray("OK\r\n"));
    invia("\x06" "1000001WB\r\n");
    // A connection lost on the way gives a positive number, while one that never came about gives
    // -1, as the refused tests show.
    EXPECT_GT(Connessione.NumErrore, 0);
    EXPECT_EQ(Connessione.DescErrore, QStringLiteral("Connessione chiusa dalla bilancia"));
    EXPECT_FALSE(CONNESSIONE_ATTIVA());

    // The rest of a run goes through without being sent or changing anything.
    const int errore = Connessione.NumErrore;
    const int righe = righeLog(pf).size();
    // Set by hand and not through invia(), which would clear the "ABC" that has to survive.
    Connessione.Testo = "\x06" "2000001WC\r\n";
    Connessione.Risposta = "ABC";
    INVIA_MESSAGGIO();
    EXPECT_EQ(Connessione.Risposta, QByteArray("ABC"));
    EXPECT_EQ(Connessione.NumErrore, errore);
    EXPECT_EQ(righeLog(pf).size(), righe);
    // The scale did receive the message it closed on, so the count is two; the third never left.
    EXPECT_EQ(scala.messaggi().size(), 2);
    EXPECT_EQ(righeLog(pf).last(), QByteArray("   |Connessione chiusa dalla bilancia|"));
}

TEST(TcpRefused, NoListenerMeansNotConnected)
{
    qztest::ProgramFolder pf;
    Connessione = ConnessioneT{};
    Connessione.IP = QStringLiteral("127.0.0.2");
    // A port on which nobody listens, so the attempt fails on the connection and not on the checks
    // of address or port.
    Connessione.Porta = QString::number(FakeScale::portaLibera());
    APRE_CONNESSIONE();
    EXPECT_EQ(Connessione.NumErrore, -1);
    EXPECT_EQ(Connessione.DescErrore, QStringLiteral("Non Connesso!"));
    EXPECT_FALSE(CONNESSIONE_ATTIVA());
    EXPECT_EQ(righeLog(pf).last(), QByteArray("   |Non Connesso!|"));

    // A send on the unconnected socket changes nothing and logs nothing.
    Connessione.Risposta = "ABC";
    Connessione.Testo = "X\r\n";
    INVIA_MESSAGGIO();
    EXPECT_EQ(Connessione.Risposta, QByteArray("ABC"));
    EXPECT_EQ(Connessione.NumErrore, -1);
    EXPECT_TRUE((conta(righeLog(pf), "TX |") == 0));
    // There is no fixture here to reset the global, so the test does it itself.
    Connessione = ConnessioneT{};
}

TEST(TcpRefused, AddressOrPortThatCannotBeOneIsNotTried)
{
    qztest::ProgramFolder pf;
    struct Caso { const char* ip; const char* porta; const char* testo; };
    // Host names are refused like incomplete addresses. For the port, letters, an empty text and
    // 70000, which is above 65535, give the same message.
    const Caso casi[] = {
        {"192.168.1", "1001", "Indirizzo IP non valido!"},
        {"scala.local", "1001", "Indirizzo IP non valido!"},
        {"127.0.0.2", "abc", "Numero porta non valido!"},
        {"127.0.0.2", "70000", "Numero porta non valido!"},
        {"127.0.0.2", "", "Numero porta non valido!"},
    };
    for (const Caso& c : casi) {
        Connessione = ConnessioneT{};
        Connessione.IP = QString::fromLatin1(c.ip);
        Connessione.Porta = QString::fromLatin1(c.porta);
        APRE_CONNESSIONE();
        EXPECT_EQ(Connessione.NumErrore, -1) << c.ip << " " << c.porta;
        EXPECT_EQ(Connessione.DescErrore, QString::fromLatin1(c.testo)) << c.ip << " " << c.porta;
        EXPECT_EQ(ScaleLink::corrente().socket().state(), QAbstractSocket::UnconnectedState);
    }
    // The refusal comes before the attempt is announced, so neither log holds a connection line.
    EXPECT_TRUE((conta(righeLog(pf), "Connessione in corso") == 0));
    EXPECT_TRUE(pf.read(QStringLiteral("LOG_OPERAZIONI.TXT")).isEmpty());
    Connessione = ConnessioneT{};
}

TEST(TcpLinkOwner, InstalledLinkAndOneJobAtATime)
{
    // The link in use before the test installs its own. It is kept by reference so that the
    // identity check after the block can compare addresses.
    ScaleLink& riserva = ScaleLink::corrente();
    {
        // The block sets the lifetimes: the jobs end before mio, since they are declared after it,
        // and the destruction of mio puts the earlier link back as the current one.
        ScaleLink mio;
        ScaleLink::install(&mio);
        EXPECT_EQ(&ScaleLink::corrente(), &mio);
        LinkJob primo;
        EXPECT_TRUE(primo.ok());
        LinkJob secondo;
        // The second job does not wait or replace the first; it is simply not ok, so callers must
        // check before using the link.
        EXPECT_FALSE(secondo.ok());
    }
    EXPECT_EQ(&ScaleLink::corrente(), &riserva);
    LinkJob dopo;
    EXPECT_TRUE(dopo.ok());
}

// Every window refuses a busy link with the same box: text, title, icon.
TEST(TcpLinkOwner, ABusyLinkIsRefusedWithOneWarning)
{
    // Records every box with its text, title, buttons and icon, then passes the call on to the
    // scripted answers, so that no real window has to be closed by hand.
    struct Scatole : qztest::ScriptedDomande {
        int msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona) override
        {
            viste.append({testo, titolo, QString::number(pulsanti), QString::number(icona)});
            return ScriptedDomande::msgBox(testo, pulsanti, titolo, icona);
        }
        QList<QStringList> viste;
    } scatole;
    EXPECT_TRUE(LINK_LIBERO());
    {
        LinkJob job;
        ASSERT_TRUE(job.ok());
        // When the link is busy LINK_LIBERO does more than answer false: it shows the warning
        // itself. A caller that also calls avvisaLinkOccupato() would show the box twice.
        EXPECT_FALSE(LINK_LIBERO());
        avvisaLinkOccupato();
    }
    EXPECT_TRUE(LINK_LIBERO());
    const QStringList atteso = {"Collegamento occupato da un'altra operazione!", "AVVISO",
                                QString::number(vbOKOnly), "1"};
    // One box from LINK_LIBERO and one from avvisaLinkOccupato(), in the field order used by
    // msgBox above. The two calls made while the link was free must not add a third.
    EXPECT_EQ(scatole.viste, QList<QStringList>({atteso, atteso}));
    EXPECT_EQ(testoLinkOccupato(), atteso.first());
}
