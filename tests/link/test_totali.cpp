// Sales totals read (and zeroed) from the tests' own scale on 127.0.0.2:
// PLU and operator records into VENDPLU, VENDOP and the partial tables.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <QMap>
#include <QMutex>

#include "database.h"
#include "db.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "link.h"
#include "ricezione.h"
#include "state.h"

using namespace qz;
using qztest::AzioneScala;

namespace {

// Checks how totals records from a scale are parsed, stored, added up and logged. The record
// builders lay out fixed-width answers, the fixture keeps them in a map from request bytes to
// answer, and the fake scale's script looks up each incoming request there. The tests then ask for
// one element or a whole run and compare the archive rows, the requests the scale saw and the log.
// SetUp opens the connection before a test body runs, so answers are registered afterwards, under
// the mutex the script also takes.
QByteArray cifre(qint64 v, int n) { return QByteArray::number(v).rightJustified(n, '0'); }

// A PLU totals record of 62 characters.
QByteArray recordPlu(int cod, const QByteArray& descrizione, int numOp, int totOp, int numSt = 0, int totSt = 0,
                     int numSc = 0, int totSc = 0, int qta = 0)
{
    // The widths are 5+16+5+6+5+6+5+6+8 = 62. The description is cut to its width, but cifre pads
    // without cutting, so a figure with too many digits would shift every field after it.
    return cifre(cod, 5) + descrizione.leftJustified(16, ' ', true) + cifre(numOp, 5) + cifre(totOp, 6) +
           cifre(numSt, 5) + cifre(totSt, 6) + cifre(numSc, 5) + cifre(totSc, 6) + cifre(qta, 8);
}

// An operator totals record of 65 characters.
QByteArray recordOp(qint64 op, int numOp, int totOp, int numRe = 0, int totRe = 0, int numSt = 0, int totSt = 0,
                    int numSc = 0, int totSc = 0, int totGen = 0, int scontrini = 0)
{
    // The widths are 10+5+6+5+6+5+6+5+6+6+5 = 65. totGen is not worked out from the other amounts:
    // the caller passes it.
    return cifre(op, 10) + cifre(numOp, 5) + cifre(totOp, 6) + cifre(numRe, 5) + cifre(totRe, 6) + cifre(numSt, 5) +
           cifre(totSt, 6) + cifre(numSc, 5) + cifre(totSc, 6) + cifre(totGen, 6) + cifre(scontrini, 5);
}

// 'C' reads and zeroes, and its request ends in C; any other letter gives the partial request,
// which ends in R.
QByteArray totPlu(int cod, char op) { return RICHIESTA_TOTALI(int16_t(cod), op == 'C' ? 1 : 0); }
// Operators share the number argument with the PLU codes, shifted by 2000: operator 3 is passed as
// 2003 but goes out as 000003, with 0x01 instead of 0x02 as its second byte.
QByteArray totOp(int n, char op) { return RICHIESTA_TOTALI(int16_t(2000 + n), op == 'C' ? 1 : 0); }

class Totali : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connessione is global, so it starts from defaults here and no test inherits the state
        // another left.
        Connessione = ConnessioneT{};
        ASSERT_TRUE(a.ok());
        scala.setScript([this](int, const QByteArray& m) {
            QMutexLocker l(&mutex);
            // Checked before the map, so this request drops the line even if an answer is
            // registered for it.
            if (m == chiudiA)
                return AzioneScala::chiudi();
            // A request without a registered answer gets E2, which the runs take as no record.
            // That lets a test register a few codes and still run over all of them.
            return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
        });
        ASSERT_TRUE(scala.avvia());
        scala.punta();
        APRE_CONNESSIONE();
        ASSERT_EQ(Connessione.NumErrore, 0);
    }
    void TearDown() override
    {
        // Close first: the reset below overwrites the state of the open connection.
        CHIUDE_CONNESSIONE();
        Connessione = ConnessioneT{};
    }
    // Takes the record bare and adds the CR LF. A second call for the same request replaces the
    // first answer, which is how a test gives a later reading.
    void rispondi(const QByteArray& richiesta, const QByteArray& record)
    {
        QMutexLocker l(&mutex);
        risposte.insert(richiesta, record + "\r\n");
    }
    // Runs a whole reception of the given kind with no stop asked, and returns the count the run
    // reports. An exception would lose that count, so a test that expects one calls
    // CICLO_RICEZIONE itself.
    int ciclo(int16_t tipo)
    {
        bool stop = false;
        int ricevuti = 0;
        CICLO_RICEZIONE(tipo, stop, ricevuti);
        return ricevuti;
    }
    QList<QVariantList> righe(const QString& sql, const QVariantList& p = {}) { return Archivio.DB->select(sql, p); }

    qztest::ArchivioProva a;
    qztest::FakeScale scala;
    QMutex mutex;
    QMap<QByteArray, QByteArray> risposte;
    // The request at which the scale closes the connection instead of answering; to be set before
    // the run starts.
    QByteArray chiudiA;
};

// The order matters: tests read the row by position, with the eight figures from NumOP to TotGEN
// at indexes 4 to 11.
const QString kColonnePlu = QStringLiteral("Cod, Descrizione1, Data, IdBanco, NumOP, TotOP, NumST, TotST, NumSC, TotSC, Qta, TotGEN");

} // namespace

TEST(TotaliRecord, OperatorNamesAndDay)
{
    // The names change between 8 and 9: the cases up to 8 carry the number, 9 and 12 the fixed
    // text. Each is padded to 20 characters.
    const struct { int16_t op; const char* nome; } casi[] = {
        {3, "Operatore n.3       "}, {8, "Operatore n.8       "}, {9, "SINGLE TICKET       "},
        {12, "SINGLE TICKET       "}, {0, "Operatore n.0       "}};
    for (const auto& c : casi)
        EXPECT_EQ(NOME_OPERATORE_TOTALI(c.op), QLatin1String(c.nome)) << c.op;
    EXPECT_EQ(GIORNO_TOTALI(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(GIORNO_TOTALI().size(), 10);
}

TEST(TotaliRecord, FieldsAtTheirPositions)
{
    RecordTotaliPlu p;
    // Amounts carry two implied decimals and the quantity three: 12345 is 123.45 and 12500 is
    // 12.5. The description keeps its leading, inner and padding blanks.
    ASSERT_TRUE(LEGGI_TOTALI_PLU(recordPlu(17, " PROSC  COTTO  ", 3, 12345, 1, 100, 2, 50, 12500) + "\r\n", p));
    EXPECT_EQ(p.Cod, 17);
    EXPECT_EQ(p.Descrizione1, " PROSC  COTTO   ");
    EXPECT_DOUBLE_EQ(p.NumOP, 3);
    EXPECT_DOUBLE_EQ(p.TotOP, 123.45);
    EXPECT_DOUBLE_EQ(p.NumST, 1);
    EXPECT_DOUBLE_EQ(p.TotST, 1.0);
    EXPECT_DOUBLE_EQ(p.NumSC, 2);
    EXPECT_DOUBLE_EQ(p.TotSC, 0.5);
    EXPECT_DOUBLE_EQ(p.Qta, 12.5);

    RecordTotaliOperatore o;
    // The general total agrees with the other amounts: 2500.00 - 1.50 - 3.00 - 0.45 = 2495.05.
    ASSERT_TRUE(LEGGI_TOTALI_OPERATORE(recordOp(3, 10, 250000, 1, 150, 2, 300, 3, 45, 249505, 8) + "\r\n", o));
    EXPECT_EQ(o.IdOp, 3);
    EXPECT_DOUBLE_EQ(o.NumOP, 10);
    EXPECT_DOUBLE_EQ(o.TotOP, 2500.0);
    EXPECT_DOUBLE_EQ(o.NumRE, 1);
    EXPECT_DOUBLE_EQ(o.TotRE, 1.5);
    EXPECT_DOUBLE_EQ(o.NumST, 2);
    EXPECT_DOUBLE_EQ(o.TotST, 3.0);
    EXPECT_DOUBLE_EQ(o.NumSC, 3);
    EXPECT_DOUBLE_EQ(o.TotSC, 0.45);
    EXPECT_DOUBLE_EQ(o.TotGEN, 2495.05);
    EXPECT_DOUBLE_EQ(o.Scontrini, 8);

    // No record: no code, no sales, a short answer; a code beyond 16 bits.
    const QByteArray senza[] = {"00012\r\n", recordPlu(0, "X", 5, 100), recordPlu(4, "SOLO STORNI", 0, 0, 3, 300),
                                "OK\r\n"};
    for (const QByteArray& r : senza)
        EXPECT_FALSE(LEGGI_TOTALI_PLU(r, p)) << r.constData();
    // A code above 32767 raises an error instead of returning false, so it cannot wrap into
    // another valid code.
    EXPECT_THROW(LEGGI_TOTALI_PLU(recordPlu(99999, "X", 1, 1), p), db::Error);
    // The number of operations decides, not the amount: 0 operations with a total of 5.00 is still
    // no record.
    EXPECT_FALSE(LEGGI_TOTALI_OPERATORE(recordOp(3, 0, 500), o));
    EXPECT_THROW(LEGGI_TOTALI_OPERATORE(recordOp(40000, 1, 1), o), db::Error);
}

TEST_F(Totali, ReadAndZeroOnePluRecord)
{
    rispondi(totPlu(17, 'C'), recordPlu(17, "PROSCIUTTO COTTO", 3, 12345, 1, 100, 2, 50, 12500));
    int ricevuti = 0;
    ASSERT_TRUE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, 17, ricevuti));
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // zeros and digits of the code would become part of \x02.
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>{QByteArray("\x18\x02" "000017C\r\n")});

    const QList<QVariantList> r = righe("SELECT " + kColonnePlu + " FROM VENDPLU");
    ASSERT_EQ(r.size(), 1);
    const QVariantList& v = r.first();
    EXPECT_EQ(v[0].toInt(), 17);
    EXPECT_EQ(v[1].toString(), "PROSCIUTTO COTTO");
    EXPECT_EQ(v[2].toString(), GIORNO_TOTALI());
    EXPECT_EQ(v[3].toInt(), 1);
    // The last figure is TotGEN, which stays 0 because a PLU record has no field for it.
    const float attesi[] = {3, 123.45f, 1, 1.0f, 2, 0.5f, 12.5f, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(v[4 + i].toFloat(), attesi[i]) << i;
    // The answer is kept beside its request as received.
    EXPECT_EQ(queueBytes(Archivio.DB->scalar("SELECT Risposta FROM MESSRX").toString()),
              recordPlu(17, "PROSCIUTTO COTTO", 3, 12345, 1, 100, 2, 50, 12500) + "\r\n");
    // A reading that zeroes goes to VENDPLU only; the partial table is not touched.
    EXPECT_EQ(righe("SELECT * FROM VENDPLUTEMP").size(), 0);
}

TEST_F(Totali, RecordsWithoutSalesAreNotStored)
{
    // Whole records of the code asked, without sale operations.
    const QByteArray casi[] = {recordPlu(1, "NIENTE", 0, 0), recordPlu(2, "SOLO STORNI", 0, 0, 3, 300)};
    int cod = 1;
    for (const QByteArray& c : casi)
        rispondi(totPlu(cod++, 'C'), c);
    // Only the log lines added after this point are checked.
    const qsizetype righeLog = a.righeLogTx().size();
    int ricevuti = 0;
    for (int n = 1; n < cod; ++n)
        EXPECT_TRUE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, n, ricevuti)) << n;
    // An answer without sales is a valid one: it counts as received although it makes no row.
    EXPECT_EQ(ricevuti, 2);
    EXPECT_EQ(righe("SELECT * FROM VENDPLU").size(), 0);
    for (const QByteArray& riga : a.righeLogTx().mid(righeLog))
        EXPECT_FALSE(riga.startsWith("ERRORE |")) << riga.constData();
}

TEST_F(Totali, ARecordThatIsNotTheOneAskedIsRefusedAndNamed)
{
    // Short, for another key (0, 99999, another code), figures that are no
    // digits: none is stored, each is named and its bytes are in the log.
    const struct { const char* nome; QByteArray risposta; } casi[] = {
        {"code only", "00001"},
        {"short record", recordPlu(2, "CORTO", 1, 100).left(38)},
        {"key 0", recordPlu(0, "ZERO", 5, 100)},
        {"key 99999", recordPlu(99999, "TROPPO", 1, 100)},
        {"another code", recordPlu(1, "ALTRO", 1, 100)},
        {"letters in the figures", recordPlu(6, "LETTERE", 1, 100).replace(30, 2, "AB")},
    };
    // Case i answers code i + 1, so "another code" is asked as 5 and answers as 1. In the last
    // case positions 30 and 31 are the end of TotOP, which turns 000100 into 0001AB.
    int cod = 1;
    for (const auto& c : casi)
        rispondi(totPlu(cod++, 'C'), c.risposta);
    EsitoRicezione e;
    int ricevuti = 0;
    for (int n = 1; n < cod; ++n)
        EXPECT_FALSE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, n, ricevuti, {}, {}, &e)) << casi[n - 1].nome;
    EXPECT_EQ(ricevuti, 0);
    EXPECT_EQ(righe("SELECT * FROM VENDPLU").size(), 0);
    // The same outcome object goes through all six calls, and each refusal adds its code to the
    // list.
    EXPECT_EQ(e.nonMemorizzati, (QList<int>{1, 2, 3, 4, 5, 6}));
    const QList<QByteArray> log = a.righeLogTx();
    for (int n = 1; n < cod; ++n) {
        // The log line carries the code that was asked, not the one in the answer: the record for
        // code 1 is found under AZ00005.
        const QByteArray az = "AZ" + cifre(n, 5) + " |";
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QByteArray& r) { return r.startsWith(az); }))
            << casi[n - 1].nome;
    }
}

TEST_F(Totali, BlanksAroundTheKeyAndBytesAfterTheEnd)
{
    // A key padded with blanks is the key; bytes after CR LF are never read.
    QByteArray padded = recordPlu(5, "MELE", 2, 300);
    // Five characters replace five, so the other fields stay at their positions.
    padded.replace(0, 5, "    5");
    rispondi(totPlu(5, 'C'), padded);
    {
        QMutexLocker l(&mutex);
        // Inserted directly, because rispondi would put its CR LF after the extra bytes.
        risposte.insert(totPlu(6, 'C'), recordPlu(6, "PERE", 1, 100) + "\r\nXXXX00077123456");
    }
    int ricevuti = 0;
    EXPECT_TRUE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, 5, ricevuti));
    EXPECT_TRUE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, 6, ricevuti));
    EXPECT_EQ(ricevuti, 2);
    const QList<QVariantList> r = righe("SELECT Cod, NumOP, TotOP, NumST, TotST FROM VENDPLU ORDER BY Cod");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], (QVariantList{5, 2.0, 3.0, 0.0, 0.0}));
    EXPECT_EQ(r[1], (QVariantList{6, 1.0, 1.0, 0.0, 0.0}));
    // The surplus bytes must show up exactly once, as an error line and not as a row.
    int errori = 0;
    for (const QByteArray& riga : a.righeLogTx())
        errori += riga.startsWith("ERRORE |XXXX00077123456") ? 1 : 0;
    EXPECT_EQ(errori, 1);
}

TEST_F(Totali, SecondReadingOfTheDayAddsItsFigures)
{
    const QString oggi = GIORNO_TOTALI();
    // Earlier readings: another day, and the same day on another counter.
    Archivio.DB->execute("INSERT INTO VENDPLU (Cod, Descrizione1, Data, IdBanco, NumOP, TotOP) VALUES (17, 'IERI', '01/01/2000', 1, 7, 70)");
    Archivio.DB->execute("INSERT INTO VENDPLU (Cod, Descrizione1, Data, IdBanco, NumOP, TotOP) VALUES (17, 'ALTRO', ?, 2, 5, 50)", {oggi});

    rispondi(totPlu(17, 'C'), recordPlu(17, "PROSCIUTTO", 3, 12345, 1, 100, 2, 50, 12500));
    int ricevuti = 0;
    ASSERT_TRUE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, 17, ricevuti));
    // The scale has zeroed: the next reading brings only what was sold since.
    rispondi(totPlu(17, 'C'), recordPlu(17, "PROSCIUTTO", 2, 1000, 0, 0, 1, 25, 500));
    ASSERT_TRUE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, 17, ricevuti));

    const QList<QVariantList> r =
        righe("SELECT Data, IdBanco, NumOP, TotOP, NumST, TotST, NumSC, TotSC, Qta FROM VENDPLU ORDER BY Id");
    // The two older rows stay as they were; both readings of today on counter 1 share the third.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0][0].toString(), "01/01/2000");
    EXPECT_FLOAT_EQ(r[0][2].toFloat(), 7);
    EXPECT_EQ(r[1][1].toInt(), 2);
    EXPECT_FLOAT_EQ(r[1][2].toFloat(), 5);
    EXPECT_EQ(r[2][0].toString(), oggi);
    EXPECT_EQ(r[2][1].toInt(), 1);
    // Sums of the two readings: 3+2, 123.45+10.00, 1+0, 1.00+0, 2+1, 0.50+0.25 and 12.5+0.5.
    const float somma[] = {5, 133.45f, 1, 1, 3, 0.75f, 13};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(r[2][2 + i].toFloat(), somma[i]) << i;
}

TEST_F(Totali, PartialPluRunReplacesTheLatestReading)
{
    // A leftover of an earlier partial reading, which the run must remove.
    Archivio.DB->execute("INSERT INTO VENDPLUTEMP (Cod, Descrizione1, NumOP) VALUES (999, 'VECCHIO', 1)");
    rispondi(totPlu(1, 'R'), recordPlu(1, "MELE", 4, 1000, 0, 0, 0, 0, 2000));
    rispondi(totPlu(2, 'R'), recordPlu(2, "PERE", 0, 0, 1, 100));  // only voids: no row
    rispondi(totPlu(2000, 'R'), recordPlu(2000, "ULTIMO", 1, 99));
    // PLU 2 counts as received although it gets no row, hence three here and two rows below.
    EXPECT_EQ(ciclo(TIPO_PARZIALI_BANCO), 3);

    const QList<QByteArray> m = scala.messaggi();
    ASSERT_EQ(m.size(), 2000);
    EXPECT_EQ(m.first(), QByteArray("\x18\x02" "000001R\r\n"));
    EXPECT_EQ(m.last(), QByteArray("\x18\x02" "002000R\r\n"));

    const QList<QVariantList> r = righe("SELECT Cod, Descrizione1, NumOP, TotOP, Qta, TotGEN FROM VENDPLUTEMP ORDER BY Cod");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0][0].toInt(), 1);
    EXPECT_EQ(r[0][1].toString(), QString("MELE").leftJustified(16));
    EXPECT_FLOAT_EQ(r[0][2].toFloat(), 4);
    EXPECT_FLOAT_EQ(r[0][3].toFloat(), 10);
    EXPECT_FLOAT_EQ(r[0][4].toFloat(), 2);
    EXPECT_FLOAT_EQ(r[0][5].toFloat(), 0);
    EXPECT_EQ(r[1][0].toInt(), 2000);
    EXPECT_EQ(righe("SELECT * FROM VENDPLU").size(), 0);
}

TEST_F(Totali, OperatorRunsReadAndZeroOrPartial)
{
    rispondi(totOp(3, 'C'), recordOp(3, 10, 250000, 1, 150, 2, 300, 3, 45, 249505, 8));
    rispondi(totOp(9, 'C'), recordOp(9, 1, 500, 0, 0, 0, 0, 0, 0, 500, 1));
    rispondi(totOp(5, 'C'), recordOp(40000, 1, 100));   // not the operator asked: refused
    rispondi(totOp(6, 'C'), recordOp(6, 0, 0, 2, 200));  // no sales
    // Operators 3, 9 and 6 count. Operator 5 does not, and its refused record does not stop the
    // run, since 6 and 9 are still asked.
    EXPECT_EQ(ciclo(TIPO_TOTALI_OPERATORI), 3);
    QList<QByteArray> attesi;
    for (int n = 1; n <= 9; ++n)
        attesi << QByteArray("\x18\x01") + cifre(n, 6) + "C\r\n";
    EXPECT_EQ(scala.messaggi(), attesi);

    const QList<QVariantList> r = righe("SELECT IdOp, NomeOP, Data, IdBanco, NumOP, TotOP, NumRE, TotRE, NumST, TotST, "
                                        "NumSC, TotSC, TotGEN, Scontrini FROM VENDOP ORDER BY IdOp");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0][0].toInt(), 3);
    EXPECT_EQ(r[0][1].toString(), "Operatore n.3       ");
    EXPECT_EQ(r[0][2].toString(), GIORNO_TOTALI());
    EXPECT_EQ(r[0][3].toInt(), 1);
    const float fig[] = {10, 2500, 1, 1.5f, 2, 3, 3, 0.45f, 2495.05f, 8};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(r[0][4 + i].toFloat(), fig[i]) << i;
    EXPECT_EQ(r[1][1].toString(), "SINGLE TICKET       ");

    // Partial: the previous partial rows go, VENDOP stays as it is.
    Archivio.DB->execute("INSERT INTO VENDOPTEMP (IdOp, NomeOP, NumOP) VALUES (7, 'VECCHIO', 1)");
    rispondi(totOp(2, 'R'), recordOp(2, 4, 400));
    EXPECT_EQ(ciclo(TIPO_PARZIALI_OPERATORI), 1);
    const QList<QVariantList> p = righe("SELECT IdOp, NomeOP, NumOP, TotOP FROM VENDOPTEMP");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0][0].toInt(), 2);
    EXPECT_EQ(p[0][1].toString(), "Operatore n.2       ");
    EXPECT_FLOAT_EQ(p[0][3].toFloat(), 4);
    EXPECT_EQ(righe("SELECT * FROM VENDOP").size(), 2);
}

TEST_F(Totali, DroppedConnectionKeepsEveryRecordAnswered)
{
    // Record n holds n operations and n * 100 cents, so count and amount both read back as n.
    for (int cod = 1; cod <= 5; ++cod)
        rispondi(totPlu(cod, 'C'), recordPlu(cod, "ART " + QByteArray::number(cod), cod, cod * 100));
    chiudiA = totPlu(6, 'C');
    EXPECT_EQ(ciclo(TIPO_TOTALI_BANCO), 5);

    const QList<QVariantList> r = righe("SELECT Cod, NumOP, TotOP FROM VENDPLU ORDER BY Cod");
    ASSERT_EQ(r.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i][0].toInt(), i + 1);
        EXPECT_FLOAT_EQ(r[i][1].toFloat(), float(i + 1));
        EXPECT_FLOAT_EQ(r[i][2].toFloat(), float(i + 1));
    }
    // Nothing went out after the scale dropped the line.
    EXPECT_EQ(scala.messaggi().size(), 6);
}

TEST_F(Totali, RefusedWriteKeepsTheZeroedRecordInTheTraceLog)
{
    const QByteArray record = recordPlu(17, "PROSCIUTTO", 3, 12345);
    rispondi(totPlu(17, 'C'), record);
    // The request still goes out and the scale still answers; only storing the record fails.
    Archivio.DB->execute("DROP TABLE VENDPLU");
    const qsizetype righeLog = a.righeLogTx().size();
    int ricevuti = 0;
    EsitoRicezione e;
    // Not stored: the record is named, its bytes are in the log under its code.
    EXPECT_FALSE(RICEVI_ELEMENTO(TIPO_TOTALI_BANCO, 17, ricevuti, {}, {}, &e));
    EXPECT_EQ(ricevuti, 0);
    EXPECT_EQ(e.nonMemorizzati, QList<int>{17});
    EXPECT_TRUE(e.erroreArchivio.contains("VENDPLU"));
    const QList<QByteArray> nuove = a.righeLogTx().mid(righeLog);
    // Control bytes are logged as decimal numbers in brackets, so CR LF reads [13][10].
    EXPECT_TRUE(nuove.contains("AZ00017 |" + record + "[13][10]|"));
    QList<QByteArray> errori;
    for (const QByteArray& r : nuove)
        if (r.startsWith("ERRORE |"))
            errori << r;
    // The first error line gives the archive's reason, the second the raw record and the last the
    // code; others may stand between.
    ASSERT_GE(errori.size(), 3);
    EXPECT_TRUE(errori[0].contains("VENDPLU"));
    EXPECT_EQ(errori[1], "ERRORE |" + record + "[13][10]|");
    EXPECT_EQ(errori.last(), "ERRORE |Totali non memorizzati: codice 17|");
}

TEST_F(Totali, QueueRowThatCannotBeWrittenKeepsTheZeroedRecord)
{
    rispondi(totPlu(3, 'C'), recordPlu(3, "SALAME", 2, 700));
    rispondi(totOp(4, 'C'), recordOp(4, 5, 2500));
    // The answers can no longer be kept beside their requests.
    Archivio.DB->execute("CREATE TRIGGER nessuna_risposta BEFORE UPDATE ON MESSRX "
                         "BEGIN SELECT RAISE(ABORT, 'MESSRX bloccata'); END");
    // The E2 answers before the record do not set off the trigger, so each run gets as far as its
    // one record: PLU 3 after three requests, operator 4 after four.
    const struct { int16_t tipo; const char* tabella; int richieste; } casi[] = {
        {TIPO_TOTALI_BANCO, "VENDPLU", 3},
        {TIPO_TOTALI_OPERATORI, "VENDOP", 4},
    };
    for (const auto& c : casi) {
        scala.azzera();
        bool stop = false;
        int ricevuti = 0;
        // The error reaches the caller, yet ricevuti is passed by reference and already counts the
        // stored record.
        EXPECT_THROW(CICLO_RICEZIONE(c.tipo, stop, ricevuti), db::Error) << c.tabella;
        EXPECT_EQ(ricevuti, 1) << c.tabella;
        // Zeroed on the scale, so kept here; the run stopped at that record.
        EXPECT_EQ(righe(QStringLiteral("SELECT NumOP FROM %1").arg(QLatin1String(c.tabella))).size(), 1) << c.tabella;
        EXPECT_EQ(scala.messaggi().size(), c.richieste) << c.tabella;
    }
    // The throw must not leave a transaction open, or later writes would fall inside it.
    EXPECT_FALSE(Archivio.DB->inTransaction());
}
