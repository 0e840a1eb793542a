// Reading programming back from the tests' own scale on 127.0.0.2: the
// requests, the probe and storing rules, and the answers of PLUs, sheets,
// recipes and scale settings compared with the database rows.
#include <gtest/gtest.h>

#include <QMap>
#include <QMutex>

#include "database.h"
#include "db.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "link.h"
#include "protocollo.h"
#include "ricezione.h"
#include "state.h"

using namespace qz;
using qztest::AzioneScala;

namespace {

// Builds a request byte by byte: kind, sub-code, six-digit key, operation letter, CR LF. rec(5, 1,
// 17) gives 05 01 "000017R" CR LF, 11 bytes in all. The sub-code is one raw byte, so callers pass
// either a number or a character: '0' + k puts the ASCII digit in the request. The key is padded
// but not cut, so a code above 999999 would make the request longer.
QByteArray rec(int tipo, int sub, int codice, char op = 'R')
{
    return QByteArray(1, char(tipo)) + QByteArray(1, char(sub)) + QByteArray::number(codice).rightJustified(6, '0') +
           QByteArray(1, op) + "\r\n";
}

QByteArray plu(int sub, int codice) { return rec(5, sub, codice); }

// The first row in key order whose column holds the value; past the last
// row (eof) when none does.
std::unique_ptr<db::Cursor> rigaDove(const QString& tabella, const char* colonna, qint64 valore)
{
    // The cursor is handed over to the caller, which owns it and must look at eof() before reading
    // a column, since a search without a match ends past the last row.
    auto c = std::make_unique<db::Cursor>(*Archivio.DB, tabella);
    while (!c->eof() && c->number(QLatin1String(colonna)) != valore)
        c->moveNext();
    return c;
}

// A scale that answers each request from a table: "E2" CR LF for any
// request it does not hold, nothing at all for those marked silent.
class ScalaProgrammata : public ::testing::Test {
protected:
    // The script is set before the scale starts, and the scale is running and pointed to before
    // the connection opens. A failed ASSERT here makes the test framework skip the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        Connessione = ConnessioneT{};
        ASSERT_TRUE(a.ok());
        scala.setScript([this](int, const QByteArray& m) {
            // The lock is shared with the helpers that fill the two maps, so a test can add
            // answers while the scale is already running. The silent requests are looked up first:
            // a request present in both maps gets no answer.
            QMutexLocker l(&mutex);
            if (muti.contains(m))
                return AzioneScala::nessuna();
            return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
        });
        ASSERT_TRUE(scala.avvia());
        scala.punta();
        APRE_CONNESSIONE();
        ASSERT_EQ(Connessione.NumErrore, 0);
        // Taken last, so "ERRORE" lines written while the connection was being opened do not count
        // against the test.
        erroriPrima = righeErrore();
    }
    void TearDown() override
    {
        // The connection is closed while Connessione still describes it; resetting the state first
        // would leave nothing to close it by.
        CHIUDE_CONNESSIONE();
        Connessione = ConnessioneT{};
    }
    // The answer (CR LF added) to one request.
    void rispondi(const QByteArray& richiesta, const QByteArray& risposta)
    {
        QMutexLocker l(&mutex);
        // The key is the whole request, CR LF included, and must match byte for byte. A second
        // answer to the same request replaces the first, which the tests use to override one
        // field.
        risposte.insert(richiesta, risposta + "\r\n");
    }
    void rispondiGrezzo(const QByteArray& richiesta, const QByteArray& risposta)
    {
        QMutexLocker l(&mutex);
        risposte.insert(richiesta, risposta);
    }
    void muto(const QByteArray& richiesta)
    {
        QMutexLocker l(&mutex);
        // The map serves as a set: its keys are looked up and the value stored here is not read.
        muti.insert(richiesta, {});
    }
    bool ricevi(int16_t tipo, int n)
    {
        // The counter starts from zero at every call, so the check below ties it to the result:
        // one more for an item received, unchanged for an item skipped.
        int conta = 0;
        const bool si = RICEVI_ELEMENTO(tipo, n, conta);
        EXPECT_EQ(conta, si ? 1 : 0);
        return si;
    }
    std::unique_ptr<db::Cursor> riga(const QString& prefisso, const char* chiave, qint64 valore)
    {
        return rigaDove(a.tabellaBanco(prefisso), chiave, valore);
    }
    // "ERRORE" lines of the trace log written since the set-up.
    int righeErrore() const
    {
        int n = 0;
        for (const QByteArray& r : a.righeLogTx())
            n += r.startsWith("ERRORE |") ? 1 : 0;
        // During SetUp erroriPrima is still 0, so the call made there returns the plain count,
        // which then becomes the base for later calls.
        return n - erroriPrima;
    }

    qztest::ArchivioProva a;
    qztest::FakeScale scala;
    QMutex mutex;
    QMap<QByteArray, QByteArray> risposte;
    QMap<QByteArray, int> muti;
    int erroriPrima = 0;
};

} // namespace

TEST(RichiesteRicezione, BytesOfEveryKind)
{
    const QList<QByteArray> p = RICHIESTE_PLU(17);
    // The sub-codes are in sending order, which is not numeric: 21, 22, 25 and 34 come after 32,
    // and 19 comes after 34. Changing the order of the requests breaks this list and the queue
    // comparison in PluFieldsFromEveryAnswer.
    const int subs[] = {1, 2, 4, 5, 6, 7, 8, 9, 16, 17, 18, 20, 23, 24, 32, 21, 22, 25, 34, 19, 28, 29};
    ASSERT_EQ(p.size(), 22);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(p[i], plu(subs[i], 17)) << i;
    // The literal is split after \x01 because a hexadecimal escape takes in every hex digit that
    // follows; joined, the zeros of the key would become part of it.
    EXPECT_EQ(p[0], QByteArray("\x05\x01" "000017R\r\n", 11));

    const QList<QByteArray> l = RICHIESTE_LOTTI(3), n = RICHIESTE_NUTRIZIONALI(3);
    ASSERT_EQ(l.size(), 10);
    ASSERT_EQ(n.size(), 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(l[k], rec(6, '0' + k, 3));
        EXPECT_EQ(n[k], rec(16, '0' + k, 3));
    }

    const QList<QByteArray> r = RICHIESTE_RICETTE(5);
    ASSERT_EQ(r.size(), 73);
    EXPECT_EQ(r[0], rec(8, 'd', 5));
    EXPECT_EQ(r[1], rec(9, '0', 5));
    EXPECT_EQ(r[36], rec(9, 'S', 5));
    EXPECT_EQ(r[37], rec(8, '0', 5));
    EXPECT_EQ(r[72], rec(8, 'S', 5));

    // Items 2 to 11 ask for sub-code 2 with a two-digit index of n - 2, and items 12 to 17 for
    // sub-code 4 with n - 12: item 11 asks for "09", item 17 for "05". Numbers just outside 1 to
    // 19 give an empty request.
    const struct { int n; QByteArray atteso; } bilancia[] = {
        {1, QByteArray("\x14\x03R00\r\n")},  {2, QByteArray("\x14\x02R00\r\n")}, {11, QByteArray("\x14\x02R09\r\n")},
        {12, QByteArray("\x14\x04R00\r\n")}, {17, QByteArray("\x14\x04R05\r\n")}, {18, QByteArray("\x15\x01R00\r\n")},
        {19, QByteArray("\x15\x03R00\r\n")}, {0, QByteArray()},                   {20, QByteArray()}};
    for (const auto& c : bilancia)
        EXPECT_EQ(RICHIESTA_BILANCIA(c.n), c.atteso) << c.n;

    // Numbers up to 2000 are PLU keys under sub-code 2. Above that, 2000 is taken away and the
    // sub-code becomes 1: 2003 asks for key 3. The second argument picks the last letter, R for 0
    // and C for 1.
    EXPECT_EQ(RICHIESTA_TOTALI(17, 0), QByteArray("\x18\x02" "000017R\r\n"));
    EXPECT_EQ(RICHIESTA_TOTALI(2000, 1), QByteArray("\x18\x02" "002000C\r\n"));
    EXPECT_EQ(RICHIESTA_TOTALI(2003, 1), QByteArray("\x18\x01" "000003C\r\n"));
    EXPECT_EQ(RICHIESTA_TOTALI(2009, 0), QByteArray("\x18\x01" "000009R\r\n"));
}

TEST(RichiesteRicezione, ItemsAndProgressOfEveryKind)
{
    // Setting is global, so the value is put back at the end for the tests that follow. The checks
    // in between are EXPECT, which do not leave the function, so a failed one still reaches the
    // restoring line.
    const int16_t salvato = Setting.NUM_RICETTE;
    Setting.NUM_RICETTE = 500;
    // The progress maximum is not always the item count plus one: scale settings have 19 items
    // against 101, and the two PLU totals kinds have 2000 against 2010. The last two kinds have no
    // items and a maximum of 0.
    const struct { int16_t tipo; int elementi; int massimo; } casi[] = {
        {TIPO_LOTTI, 500, 501},          {TIPO_NUTRIZIONALI, 500, 501},    {TIPO_RICETTE, 500, 501},
        {TIPO_PLU, 2000, 2001},          {TIPO_DATI_BILANCIA, 19, 101},    {TIPO_PARZIALI_BANCO, 2000, 2010},
        {TIPO_TOTALI_BANCO, 2000, 2010}, {TIPO_TOTALI_OPERATORI, 9, 10},   {TIPO_PARZIALI_OPERATORI, 9, 10},
        {TIPO_INTERATTIVO, 0, 0},        {TIPO_TOTALI, 0, 0}};
    for (const auto& c : casi) {
        EXPECT_EQ(NUMERO_ELEMENTI(c.tipo), c.elementi) << c.tipo;
        EXPECT_EQ(MASSIMO_AVANZAMENTO(c.tipo), c.massimo) << c.tipo;
    }
    // Recipes go up to the highest recipe code of the settings.
    Setting.NUM_RICETTE = 2000;
    EXPECT_EQ(NUMERO_ELEMENTI(TIPO_RICETTE), 2000);
    EXPECT_EQ(MASSIMO_AVANZAMENTO(TIPO_RICETTE), 2001);
    Setting.NUM_RICETTE = salvato;
}

TEST(RegoleRisposta, ProbeAndStoringRules)
{
    // The two rules are separate. "AB" and a bare CR LF are not empty answers for the probe, yet
    // they are stored as "E1" and two blanks, like silence. Codes E0 to E4 mean no data even with
    // text after them, while E5 and E9 count as data. Two leading zero bytes also mean no data,
    // but a single one does not.
    const struct { QByteArray risposta; bool vuota; QByteArray memorizzata; } casi[] = {
        {QByteArray(), true, "E1  "},
        {"E0\r\n", true, "E0"},
        {"E1\r\n", true, "E1"},
        {"E2\r\n", true, "E2"},
        {"E3\r\n", true, "E3"},
        {"E4 qualcosa\r\n", true, "E4 qualcosa"},
        {QByteArray("\0\0" "12\r\n", 6), true, QByteArray("\0\0" "12", 4)},
        {"E5\r\n", false, "E5"},
        {"E9\r\n", false, "E9"},
        {"AB", false, "E1  "},
        {"\r\n", false, "E1  "},
        {"X\r\n", false, "X"},
        {"0123456789\r\n", false, "0123456789"},
        {"ABC", false, "ABC"},              // cut short by the wait: nothing to drop
        {"OK\r\nE2\r\n", false, "OK"},      // a second line belongs to no request
        {QByteArray("\0A\r\n", 4), false, QByteArray("\0A", 2)},
    };
    // The failing answer is printed in hexadecimal because some cases begin with a zero byte,
    // which would end a plain C string at once.
    for (const auto& c : casi) {
        EXPECT_EQ(RISPOSTA_VUOTA(c.risposta), c.vuota) << c.risposta.toHex().constData();
        EXPECT_EQ(RISPOSTA_DA_MEMORIZZARE(c.risposta), c.memorizzata) << c.risposta.toHex().constData();
    }
}

TEST_F(ScalaProgrammata, PluFieldsFromEveryAnswer)
{
    const int cod = 17;
    // 60 characters: 40, then nine letters and a blank, then ten digits. The column takes the
    // first 50, and the fiftieth is the blank, which is trimmed, so 49 characters are expected and
    // the digits are lost.
    const QByteArray generico = QByteArray("ABCDEFGHIJ").repeated(4) + "KLMNOPQRS " + "0123456789";
    // The rows must stay in the order of RICHIESTE_PLU, because the queue check below pairs row i
    // of the queue with entry i of this table.
    const struct { int sub; QByteArray risposta; } campi[] = {
        {1, "00150"},       {2, "1"},      {4, "  PROSC\tCRUDO  "}, {5, "010"},       {6, "2"},
        {7, "05"},          {8, "2000017"}, {9, "003"},             {16, "12"},       {17, "000004"},
        {18, "001"},        {20, "1"},      {23, "E2 DESCRIZIONE"}, {24, generico},   {32, "12A"},
        {21, "010"},        {22, "3"},      {25, "000007"},         {34, "2"},        {19, "LOTTO  X1 "},
        {28, "15"},         {29, "1"}};
    for (const auto& c : campi)
        rispondi(plu(c.sub, cod), c.risposta);

    ASSERT_TRUE(ricevi(TIPO_PLU, cod));
    // Compares the full list, so a request that is repeated, left out or sent in another order
    // fails the test.
    EXPECT_EQ(scala.messaggi(), RICHIESTE_PLU(cod));

    // Each answer beside its request, less the CR LF.
    const QList<QVariantList> coda =
        Archivio.DB->select("SELECT Testo, Risposta FROM MESSRX ORDER BY Idmess");
    ASSERT_EQ(coda.size(), 22);
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(queueBytes(coda[i][0].toString()), plu(campi[i].sub, cod));
        EXPECT_EQ(queueBytes(coda[i][1].toString()), campi[i].risposta);
    }

    auto r = riga("PLU_", "Cod", cod);
    ASSERT_FALSE(r->eof());
    // Several values are converted on the way. "00150" is in hundredths and gives 1.5. The tab in
    // the description becomes a blank and the ends are trimmed, while the two inner blanks of
    // "LOTTO  X1" stay. The barcode format is padded to 12 characters. "12A" gives 12, and
    // TipoLotto is the character code of the answer: "2" gives 50. Tara and CampiModificati have
    // no answer of their own.
    const struct { const char* colonna; QVariant atteso; } attesi[] = {
        {"Prezzo", 1.5},
        {"ModoVEN", 1},
        {"Descrizione1", "PROSC CRUDO"},
        {"GGScad", 10},
        {"ModoScad", 2},
        {"CodMer", 5},
        {"FormatoBCR", "2000017     "},
        {"IdTracciabilita", 3},
        {"NumTasto", 12},
        {"IdRicetta", 4},
        {"IDEtichetta", 1},
        {"FlgPrezzo", 1},
        {"Descrizione2", " "},  // the "E2..." text answer is passed over: creation default
        {"TestoGenerico", QString::fromLatin1(generico.left(50)).trimmed()},
        {"TipoBCR", 12},
        {"Sconto", 10},
        {"Reparto", 3},
        {"IdNutrizionali", 7},
        {"TipoLotto", 50},
        {"Lotto", "LOTTO  X1"},
        {"Glassatura", 15},
        {"GlassaturaTipo", 1},
        {"Tara", 0},
        {"CampiModificati", QString(30, u'0')},
    };
    for (const auto& c : attesi) {
        if (c.atteso.typeId() == QMetaType::QString)
            EXPECT_EQ(r->text(c.colonna), c.atteso.toString()) << c.colonna;
        else
            EXPECT_DOUBLE_EQ(r->real(c.colonna), c.atteso.toDouble()) << c.colonna;
    }
    EXPECT_TRUE(r->isNull("NumeroANI"));
}

TEST_F(ScalaProgrammata, NumericTextAndByteRules)
{
    // An existing PLU with pending changes: a parsed price clears its mask.
    a.inserisci(a.tabellaBanco("PLU_"), {{"Cod", 4}, {"Descrizione1", "VECCHIO"}, {"Prezzo", 9.0},
                                         {"CampiModificati", QString(30, u'1')}});
    // Blanks around a number are accepted, and "725" is 7.25 without leading zeros. TipoBCR takes
    // a sign and ignores a trailing letter. TipoLotto is the answer's byte read as unsigned, so C8
    // gives 200 and "0" gives 48. A price of "000" is real data: the item is still stored, at
    // zero.
    const struct { int cod; QByteArray prezzo; double atteso; QByteArray tipoBcr; double bcr; QByteArray lotto; int tipoLotto; } casi[] = {
        {1, "00150", 1.5, "12A", 12, "2", 50},
        {2, " 00200 ", 2, "-1", -1, QByteArray("\x02", 1), 2},
        {4, "725", 7.25, " 7", 7, QByteArray("\xC8", 1), 200},
        {5, "000", 0, "003", 3, "0", 48},
    };
    for (const auto& c : casi) {
        rispondi(plu(1, c.cod), c.prezzo);
        rispondi(plu(32, c.cod), c.tipoBcr);
        rispondi(plu(34, c.cod), c.lotto);
    }
    for (const auto& c : casi) {
        ASSERT_TRUE(ricevi(TIPO_PLU, c.cod)) << c.cod;
        auto r = riga("PLU_", "Cod", c.cod);
        ASSERT_FALSE(r->eof()) << c.cod;
        EXPECT_DOUBLE_EQ(r->real("Prezzo"), c.atteso) << c.cod;
        EXPECT_EQ(r->number("TipoBCR"), qint64(c.bcr)) << c.cod;
        EXPECT_EQ(r->number("TipoLotto"), c.tipoLotto) << c.cod;
        EXPECT_EQ(r->text("CampiModificati"), QString(30, u'0')) << c.cod;
    }
    // Fields without an answer keep what they had.
    EXPECT_EQ(riga("PLU_", "Cod", 4)->text("Descrizione1"), "VECCHIO");
    // New PLUs get the creation defaults.
    auto nuovo = riga("PLU_", "Cod", 1);
    EXPECT_EQ(nuovo->text("Descrizione1"), " ");
    EXPECT_EQ(nuovo->text("Lotto"), " ");
    EXPECT_EQ(nuovo->number("FlgPrezzo"), 1);
}

// A numeric field answered with anything but its digits is no scale's
// value: the whole item is left as it was, and the run is told.
TEST_F(ScalaProgrammata, ANumericFieldNotOfDigitsLeavesTheItemAlone)
{
    a.inserisci(a.tabellaBanco("PLU_"), {{"Cod", 20}, {"Descrizione1", "VECCHIO"}, {"Prezzo", 9.0},
                                         {"CampiModificati", QString(30, u'1')}});
    // The same text can be good for one field and bad for another: "12A" is refused as a price but
    // read as 12 for TipoBCR. "E5" passes the probe, since it is not among the no-data codes, and
    // is then refused as a price. An inner blank, as in "1 2", is refused too.
    const struct { const char* nome; int cod; int sub; QByteArray risposta; } casi[] = {
        {"price OK", 20, 1, "OK"},
        {"price negative", 21, 1, "-100"},
        {"price with a letter", 22, 1, "12A"},
        {"price E5", 23, 1, "E5"},
        {"price with a decimal point", 24, 1, "7.25"},
        {"blanks only", 25, 1, "   "},
        {"department of a later field", 26, 7, "XX"},
        {"shelf life", 27, 5, "1 2"},
    };
    // One outcome is shared by all the cases, so its list of refused items grows by one per turn
    // and must hold eight at the end.
    EsitoRicezione esito;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        rispondi(plu(1, c.cod), "00150");
        rispondi(plu(4, c.cod), "NUOVO");
        // Comes last so that it replaces the good price when the field under test is the price
        // itself. For sub-codes 7 and 5 the price stays good, which shows that a bad later field
        // also discards what was read before it.
        rispondi(plu(c.sub, c.cod), c.risposta);
        int n = 0;
        EXPECT_FALSE(RICEVI_ELEMENTO(TIPO_PLU, c.cod, n, {}, {}, &esito));
        EXPECT_EQ(n, 0);
        EXPECT_EQ(esito.rifiutati.last(), c.cod);
    }
    auto r = riga("PLU_", "Cod", 20);
    EXPECT_EQ(r->text("Descrizione1"), "VECCHIO");
    EXPECT_DOUBLE_EQ(r->real("Prezzo"), 9.0);
    EXPECT_EQ(r->text("CampiModificati"), QString(30, u'1'));
    // The one row is PLU 20, inserted above: the refused codes 21 to 27 left no new row behind.
    EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM " + a.tabellaBanco("PLU_")).toInt(), 1);
    EXPECT_EQ(esito.rifiutati.size(), 8);
    // Texts keep their rules: any text is a description.
    rispondi(plu(1, 30), "00150");
    rispondi(plu(4, 30), "OK");
    int n = 0;
    EXPECT_TRUE(RICEVI_ELEMENTO(TIPO_PLU, 30, n, {}, {}, &esito));
    EXPECT_EQ(riga("PLU_", "Cod", 30)->text("Descrizione1"), "OK");
}

TEST_F(ScalaProgrammata, ProbeWithoutDataSkipsTheItem)
{
    // The last entry needs its explicit length of 7, because a C string would stop at the first
    // zero byte. It shows that two leading zeros hide even a well-formed price.
    const QByteArray senzaDati[] = {"E0", "E1", "E2", "E3", "E4", "E2 PREZZO", QByteArray("\0\0" "00150", 7)};
    int cod = 100;
    for (const QByteArray& r : senzaDati) {
        rispondi(plu(1, cod), r);
        rispondi(plu(4, cod), "DESCRIZIONE");
        // Clears the messages recorded for the previous code, so that the list compared below
        // holds this item's requests alone.
        scala.azzera();
        EXPECT_FALSE(ricevi(TIPO_PLU, cod)) << r.toHex().constData();
        // Only the probe went out, and nothing was made.
        EXPECT_EQ(scala.messaggi(), QList<QByteArray>{plu(1, cod)});
        EXPECT_TRUE(riga("PLU_", "Cod", cod)->eof());
        ++cod;
    }
    // A sheet whose first line begins with an error code counts as missing.
    rispondi(rec(6, '0', 7), "E1LOTTO");
    rispondi(rec(6, '1', 7), "ALTRO");
    EXPECT_FALSE(ricevi(TIPO_LOTTI, 7));
    EXPECT_TRUE(riga("TRACCIABILITA_", "Id", 7)->eof());
}

TEST_F(ScalaProgrammata, SilentScaleSkipsItemOrKeepsField)
{
    // PLU 40 answers all but its Descrizione2; PLU 41 does not answer its probe.
    a.inserisci(a.tabellaBanco("PLU_"), {{"Cod", 40}, {"Descrizione2", "RESTA"}});
    rispondi(plu(1, 40), "00200");
    rispondi(plu(4, 40), "NUOVA");
    muto(plu(23, 40));
    muto(plu(1, 41));
    ASSERT_TRUE(ricevi(TIPO_PLU, 40));
    auto r = riga("PLU_", "Cod", 40);
    EXPECT_EQ(r->text("Descrizione2"), "RESTA");
    EXPECT_EQ(r->text("Descrizione1"), "NUOVA");
    EXPECT_DOUBLE_EQ(r->real("Prezzo"), 2.0);
    // Silence leaves a trace in the queue: the request has its row, with "E1" and two blanks as
    // the answer. That reads as a no-data code, so the field keeps "RESTA".
    const QVariant silenzio = Archivio.DB->scalar("SELECT Risposta FROM MESSRX WHERE Testo = ?",
                                                  {queueText(plu(23, 40))});
    EXPECT_EQ(silenzio.toString(), "E1  ");

    EXPECT_FALSE(ricevi(TIPO_PLU, 41));
    EXPECT_TRUE(riga("PLU_", "Cod", 41)->eof());
}

TEST_F(ScalaProgrammata, ValueThatDoesNotFitIsLeftOutAndLogged)
{
    rispondi(plu(1, 8), "00950");
    rispondi(plu(20, 8), "300");                      // FlgPrezzo is a byte
    rispondi(plu(4, 8), QByteArray(60, 'D'));         // Descrizione1 holds 50
    rispondi(plu(2, 8), "99999999999");               // beyond a 32-bit ModoVEN
    rispondi(plu(23, 8), "SECONDA");
    // The item is still received although three of its fields are dropped. This differs from a
    // numeric field that is not made of digits, which refuses the whole item.
    ASSERT_TRUE(ricevi(TIPO_PLU, 8));
    auto r = riga("PLU_", "Cod", 8);
    ASSERT_FALSE(r->eof());
    EXPECT_DOUBLE_EQ(r->real("Prezzo"), 9.5);
    EXPECT_EQ(r->text("Descrizione2"), "SECONDA");
    EXPECT_EQ(r->number("FlgPrezzo"), 1);   // creation default kept
    EXPECT_EQ(r->text("Descrizione1"), " ");
    EXPECT_EQ(r->number("ModoVEN"), 0);
    // One line for each value left out: 300, the 60 characters and 99999999999. The lot sheet
    // below adds the fourth, as the count runs from the set-up.
    EXPECT_EQ(righeErrore(), 3);

    // A sheet row longer than its column, the others go in.
    rispondi(rec(6, '0', 9), "PRIMA");
    rispondi(rec(6, '1', 9), QByteArray(51, 'L'));
    rispondi(rec(6, '2', 9), "TERZA");
    ASSERT_TRUE(ricevi(TIPO_LOTTI, 9));
    auto s = riga("TRACCIABILITA_", "Id", 9);
    EXPECT_EQ(s->text("D1"), "PRIMA");
    EXPECT_EQ(s->text("D2"), " ");
    EXPECT_EQ(s->text("D3"), "TERZA");
    EXPECT_EQ(righeErrore(), 4);
}

TEST_F(ScalaProgrammata, TraceabilityAndNutritionSheets)
{
    // Lot sheet 7: ten lines of 10 characters, stored exactly as answered.
    QList<QByteArray> lotto;
    for (int k = 0; k < 10; ++k) {
        lotto << QByteArray("RIGA ") + QByteArray::number(k) + "    ";
        rispondi(rec(6, '0' + k, 7), lotto.last());
    }
    // Nutrition 8: rows 1-9 of 40 characters, row 10 of 10; sheet 9 all 40.
    for (int k = 0; k < 10; ++k) {
        // Row lengths matter because LenRigo is taken from the answers. Sheet 8 ends with a row of
        // 10 and gets 10 although its other nine rows have 40; sheet 9, all 40, gets 40.
        rispondi(rec(16, '0' + k, 8), k < 9 ? QByteArray(40, char('a' + k)) : QByteArray("kcal 100  "));
        rispondi(rec(16, '0' + k, 9), QByteArray("Energia ").leftJustified(40, '.'));
    }
    // Nutrition 10 exists with a description of its own.
    a.inserisci(a.tabellaBanco("NUTRIZIONALI_"), {{"Id", 10}, {"Descrizione", "MIA"}, {"LenRigo", 40}});
    // The other nine rows of sheet 10 are answered "E2" and stay as they were. The ten characters
    // of this row bring LenRigo from 40 down to 10, while the description "MIA" is kept.
    rispondi(rec(16, '0', 10), "solo dieci");

    ASSERT_TRUE(ricevi(TIPO_LOTTI, 7));
    EXPECT_EQ(scala.messaggi(), RICHIESTE_LOTTI(7));
    auto l = riga("TRACCIABILITA_", "Id", 7);
    EXPECT_EQ(l->text("Descrizione"), "Lotto n. 000007");
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(l->text(QStringLiteral("D%1").arg(k + 1)), QString::fromLatin1(lotto[k]));

    // A new sheet is given a description made from its number, padded to six digits; an existing
    // sheet keeps its own. Trailing blanks of a row are part of the stored text, as in "kcal 100
    // ".
    const struct { int id; QString descrizione; int lenRigo; QString d1; QString d10; } casi[] = {
        {8, "Nutriz. n. 000008", 10, QString(40, u'a'), "kcal 100  "},
        {9, "Nutriz. n. 000009", 40, QString("Energia ").leftJustified(40, u'.'), QString("Energia ").leftJustified(40, u'.')},
        {10, "MIA", 10, "solo dieci", ""},
    };
    for (const auto& c : casi) {
        ASSERT_TRUE(ricevi(TIPO_NUTRIZIONALI, c.id)) << c.id;
        auto n = riga("NUTRIZIONALI_", "Id", c.id);
        ASSERT_FALSE(n->eof());
        EXPECT_EQ(n->text("Descrizione"), c.descrizione) << c.id;
        EXPECT_EQ(n->number("LenRigo"), c.lenRigo) << c.id;
        EXPECT_EQ(n->text("D1"), c.d1) << c.id;
        EXPECT_EQ(n->text("D10"), c.d10) << c.id;
    }
}

TEST_F(ScalaProgrammata, RecipeOfSeventyThreeAnswers)
{
    // Recipe 5: font code 2, 36 attribute lines of 26 cells, 36 short text lines.
    rispondi(rec(8, 'd', 5), QByteArray("\x02", 1));
    QString attributi, caratteri;
    // The attribute digit changes with the line, so a line stored in the wrong place shows up.
    // Text lines are shorter than the 26 cells and are expected padded with blanks, otherwise
    // every later line would shift.
    for (int i = 0; i < 36; ++i) {
        const QByteArray attr(26, char('0' + (i % 10)));
        const QByteArray testo = "Riga " + QByteArray::number(i);
        rispondi(rec(9, 48 + i, 5), attr);
        rispondi(rec(8, 48 + i, 5), testo);
        attributi += QString::fromLatin1(attr);
        caratteri += QString::fromLatin1(testo).leftJustified(26, u' ');
    }
    ASSERT_TRUE(ricevi(TIPO_RICETTE, 5));
    EXPECT_EQ(scala.messaggi().size(), 73);

    auto r = riga("RICETTE_", "IdRicetta", 5);
    ASSERT_FALSE(r->eof());
    EXPECT_EQ(r->text("Descrizione"), "Ricetta n. 000005");
    // The stored font is one less than the code the scale answers: 2 becomes 1.
    EXPECT_EQ(r->number("TipoFNT"), 1);
    EXPECT_EQ(r->number("FlgDurva"), 0);
    // 36 lines of 26 cells make 936 characters, cut into columns of 50: 18 full columns and 36
    // characters in the nineteenth. The filler added here supplies the 14 cells missing there, '0'
    // for attributes and character 3 for text. Column 20 starts at 950, past the data.
    attributi += QString(1000, u'0');
    caratteri += QString(1000, QChar(3));
    for (int c = 0; c < 19; ++c) {
        EXPECT_EQ(r->text(QStringLiteral("RigoP%1").arg(c + 1)), attributi.mid(c * 50, 50)) << c;
        EXPECT_EQ(r->text(QStringLiteral("RigoV%1").arg(c + 1)), caratteri.mid(c * 50, 50)) << c;
    }
    EXPECT_EQ(r->text("RigoP19").mid(36), QString(14, u'0'));
    EXPECT_EQ(r->text("RigoP20"), "0");
    EXPECT_EQ(r->text("RigoV20"), QString(10, QChar(3)));
}

TEST_F(ScalaProgrammata, RecipeLinesKeepTheirPlace)
{
    // Recipe 6 is new: line 3 of attributes is short, line 10 is not
    // answered, no text line is answered.
    rispondi(rec(8, 'd', 6), QByteArray("\x09", 1));  // no font of the scale's: unchanged
    for (int i = 0; i < 36; ++i)
        if (i != 10)
            rispondi(rec(9, 48 + i, 6), i == 3 ? QByteArray("12") : QByteArray(26, '4'));
    ASSERT_TRUE(ricevi(TIPO_RICETTE, 6));
    auto r = riga("RICETTE_", "IdRicetta", 6);
    ASSERT_FALSE(r->eof());
    EXPECT_EQ(r->number("TipoFNT"), 0);
    QString attesi;
    for (int i = 0; i < 36; ++i)
        attesi += i == 3 ? QStringLiteral("12") + QString(24, u'0') : i == 10 ? QString(26, u'0') : QString(26, u'4');
    attesi += QString(1000, u'0');
    QString letti;
    for (int c = 1; c <= 19; ++c)
        letti += r->text(QStringLiteral("RigoP%1").arg(c));
    // Nineteen columns of 50 characters hold 950, so the expected text, made longer by its filler,
    // is cut to that length.
    EXPECT_EQ(letti, attesi.left(950));
    // No text line read: the new recipe keeps its empty cells.
    for (int c = 1; c <= 20; ++c)
        EXPECT_EQ(r->text(QStringLiteral("RigoV%1").arg(c)), QString(26, QChar(3))) << c;

    // An existing recipe with font 2 and its own text: a font answer the
    // program does not know leaves both.
    a.inserisci(a.tabellaBanco("RICETTE_"), {{"IdRicetta", 7}, {"Descrizione", "TORTA"}, {"TipoFNT", 2},
                                             {"RigoV1", "TESTO"}});
    // The font request is also the probe of a recipe. "A" is not a no-data answer, so the item
    // counts as received even though none of the fields checked below changes.
    rispondi(rec(8, 'd', 7), "A");
    ASSERT_TRUE(ricevi(TIPO_RICETTE, 7));
    auto t = riga("RICETTE_", "IdRicetta", 7);
    EXPECT_EQ(t->number("TipoFNT"), 2);
    EXPECT_EQ(t->text("Descrizione"), "TORTA");
    EXPECT_EQ(t->text("RigoV1"), "TESTO");
}

TEST_F(ScalaProgrammata, NineteenScaleSettingsItems)
{
    rispondi(RICHIESTA_BILANCIA(1), "6 503");
    // A heading answer is three single digits, for alignment, bold and size, followed by the text.
    // For d = 3 it is "112Intestazione 3" padded with blanks; it goes to the columns numbered 24,
    // and the padding is trimmed.
    for (int d = 0; d <= 9; ++d)
        rispondi(RICHIESTA_BILANCIA(2 + d),
                 "1" + QByteArray::number(d % 2) + "2" + QByteArray("Intestazione ").append(QByteArray::number(d)).leftJustified(26, ' '));
    for (int d = 0; d <= 5; ++d)
        rispondi(RICHIESTA_BILANCIA(12 + d), "1" + QByteArray::number(d));
    rispondi(RICHIESTA_BILANCIA(18), "1234567");
    rispondi(RICHIESTA_BILANCIA(19), "1010");

    int ricevuti = 0;
    // One counter runs through all the items, so the total of 19 shows that every one of them was
    // received.
    for (int n = 1; n <= 19; ++n)
        RICEVI_ELEMENTO(TIPO_DATI_BILANCIA, n, ricevuti);
    EXPECT_EQ(ricevuti, 19);
    QList<QByteArray> richieste;
    for (int n = 1; n <= 19; ++n)
        richieste << RICHIESTA_BILANCIA(n);
    EXPECT_EQ(scala.messaggi(), richieste);

    auto b = rigaDove("BILANCE", "ID", 1);
    EXPECT_EQ(b->number("NumLineeInt"), 6);
    EXPECT_EQ(b->number("NumLineeCima"), 5);
    EXPECT_EQ(b->number("NumeroBmpLogo"), 3);
    for (int d = 0; d <= 9; ++d) {
        const QString nn = QString::number(21 + d);
        EXPECT_EQ(b->text("TestiFissi" + nn), QStringLiteral("Intestazione %1").arg(d)) << d;
        EXPECT_EQ(b->number("Allinea" + nn), 1) << d;
        EXPECT_EQ(b->number("FlgBold" + nn), d % 2) << d;
        EXPECT_EQ(b->number("Dimensioni" + nn), 2) << d;
    }
    for (int d = 0; d <= 4; ++d) {
        const QString nn = QStringLiteral("0%1").arg(d + 1);
        EXPECT_EQ(b->number("CorpoBold" + nn), 1) << d;
        EXPECT_EQ(b->number("CorpoDimensioni" + nn), d) << d;
    }
    // The seven digits answered are padded with blanks to 12 characters, as for FormatoBCR in a
    // PLU.
    EXPECT_EQ(b->text("Barcode"), "1234567     ");
    // The elements not listed are zero by the rules of the language. They match the expected
    // result: the answer has four characters, and flags 05 to 16 must read 0.
    const int flag[16] = {1, 0, 1, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b->number(QStringLiteral("FlagBil%1").arg(i + 1, 2, 10, QLatin1Char('0'))), flag[i]) << i;
    // The fixed texts of the sheets are not touched.
    EXPECT_EQ(b->text("TestiFissi01"), "LOTTO");
}

TEST_F(ScalaProgrammata, MissingCurrentScaleChangesNothing)
{
    const QList<QVariantList> prima = Archivio.DB->select("SELECT * FROM BILANCE");
    // No row of BILANCE has this number, so the answers have nowhere to go. Both items still count
    // as received and no "ERRORE" line is written.
    StatoProgramma.ATTUALEBIL = 9;
    rispondi(RICHIESTA_BILANCIA(1), "9 901");
    rispondi(RICHIESTA_BILANCIA(18), "999999999999");
    int ricevuti = 0;
    EXPECT_TRUE(RICEVI_ELEMENTO(TIPO_DATI_BILANCIA, 1, ricevuti));
    EXPECT_TRUE(RICEVI_ELEMENTO(TIPO_DATI_BILANCIA, 18, ricevuti));
    // The current scale is global state, so it is put back before the comparisons.
    StatoProgramma.ATTUALEBIL = 1;
    EXPECT_EQ(Archivio.DB->select("SELECT * FROM BILANCE"), prima);
    EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM BILANCE").toInt(), 1);
    EXPECT_EQ(righeErrore(), 0);
}

namespace {

// A queue row whose key no request of ours carries (a damaged file): the
// reading fails as any database failure and nothing is written.
TEST(CodaDanneggiata, AKeyBeyondAnyNumberIsRefusedAndNothingIsStored)
{
    // The test uses an archive of its own and no scale: the row is placed in the queue by hand and
    // ELABORA_ELEMENTO is called directly.
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    const QString tabella = a.tabellaBanco("PLU_");
    const int prima = Archivio.DB->scalar("SELECT COUNT(*) FROM " + tabella).toInt();
    // Both keys fill the six places of a normal key but hold an exponent letter instead of plain
    // digits, which is why the request below is assembled by hand rather than with rec().
    for (const QByteArray& chiave : {QByteArray("9E+99 "), QByteArray("9D9999")}) {
        SCOPED_TRACE(chiave.toStdString());
        // Empties the queue, so the row left by the previous key cannot be the one that causes the
        // error.
        SVUOTA_MESSAGGI();
        ACCODA_MESSRX(QByteArray("\x05\x01") + chiave + "R\r\n", "00150");
        int numero = 0;
        try {
            ELABORA_ELEMENTO({}, {});
        } catch (const db::Error& e) {
            numero = e.numero();
        }
        // If nothing is thrown, numero is still 0 and the check fails, so a row that is silently
        // accepted does not pass.
        EXPECT_EQ(numero, db::ErrRange);
        EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM " + tabella).toInt(), prima);
    }
}

} // namespace
