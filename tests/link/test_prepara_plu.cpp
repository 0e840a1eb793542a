// PLU messages: byte-exact rows, change masks, selections, stop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "database.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "link.h"
#include "prepara.h"
#include "state.h"

using namespace qz;

namespace {

// Builds the frame a test expects: byte 5, the sub byte, the six-digit key, "W", the payload and
// CR LF. For example riga(1, "000012", "00150") is 2 + 6 + 1 + 5 + 2 = 16 bytes. The key is a C
// string, while the payload is a byte array, so it may hold NUL bytes.
QByteArray riga(int sub, const char* chiave, const QByteArray& payload)
{
    return QByteArray(1, '\x05') + QByteArray(1, static_cast<char>(sub)) + chiave + "W" + payload + "\r\n";
}

// Real NUL bytes with a known length; a plain literal turned into a QByteArray would end at its
// first NUL.
QByteArray zeri(int n) { return QByteArray(n, '\0'); }

// Mask position -> sub byte, in the order the rows are queued.
const std::pair<int, int> kOrdine[24] = {
    {5, 1}, {8, 2}, {7, 3}, {1, 4}, {12, 5}, {13, 6}, {4, 7}, {14, 8}, {15, 9}, {10, 16}, {16, 17}, {17, 18},
    {3, 20}, {2, 23}, {11, 24}, {21, 32}, {9, 21}, {6, 22}, {18, 25}, {20, 34}, {19, 19}, {22, 28}, {23, 29}, {24, 33},
};

// Each test gets its own archive and one PLU table in it. The usual path is: insert or update
// rows, call prepara(), then compare the queue read back through a.coda().
class PreparaPlu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an archive
        // that did not open.
        ASSERT_TRUE(a.ok());
        tabella = a.tabellaBanco(QStringLiteral("PLU_"));
    }
    // Gives a PLU a value for each of the 24 rows, and a mask of thirty ones. The blanks around
    // the Lotto text are deliberate: they must not reach the message.
    void pluCompleto(int cod)
    {
        a.inserisci(tabella, {
            {"Cod", cod}, {"Descrizione1", "MELE GOLDEN"}, {"Descrizione2", "ITALIA"}, {"Prezzo", 1.5},
            {"ModoVEN", 0}, {"Tara", 15}, {"GGScad", 7}, {"ModoScad", 1}, {"CodMer", 3},
            {"FormatoBCR", "2000012"}, {"IdTracciabilita", 4}, {"NumTasto", 9}, {"IdRicetta", 12},
            {"IDEtichetta", 2}, {"FlgPrezzo", 1}, {"TestoGenerico", "BIO"}, {"TipoBCR", 1}, {"Sconto", 10},
            {"Reparto", 2}, {"IdNutrizionali", 5}, {"Lotto", " AB "}, {"TipoLotto", 3}, {"Glassatura", 20},
            {"GlassaturaTipo", 1}, {"NumeroANI", 7}, {"FlgVariato", 1}, {"CampiModificati", QString(30, u'1')},
        });
    }
    // Calls the PLU builder directly, not through the dispatcher, so the queue has to be emptied
    // here. Otherwise a second call in the same test would also read back the rows of the first.
    QList<QByteArray> prepara(int32_t selezione, bool stop = false)
    {
        SVUOTA_MESSAGGI();
        PREPARA_PLU(selezione, stop);
        return a.coda();
    }
    qztest::ArchivioProva a;
    QString tabella;
};

} // namespace

TEST_F(PreparaPlu, FullPluIsByteExact)
{
    pluCompleto(12);
    // The rows stand in the order of kOrdine, which is not ascending by sub byte: 18 is followed
    // by 20, and 19 comes after 34. Prezzo 1.5 travels as hundredths, 150, in five digits;
    // FormatoBCR "2000012" is filled with zeros on the right to twelve characters.
    const QList<QByteArray> attese = {
        riga(1, "000012", "00150"),
        riga(2, "000012", "0"),
        riga(3, "000012", "00015"),
        riga(4, "000012", "MELE GOLDEN               "),
        riga(5, "000012", "007"),
        riga(6, "000012", "1"),
        riga(7, "000012", "03"),
        riga(8, "000012", "200001200000"),
        riga(9, "000012", "004"),
        riga(16, "000012", "09"),
        riga(17, "000012", "000012"),
        riga(18, "000012", "002"),
        riga(20, "000012", "1"),
        riga(23, "000012", "ITALIA                    "),
        riga(24, "000012", "BIO                       "),
        riga(32, "000012", QByteArray(1, '\x01')),
        riga(21, "000012", "010"),
        riga(22, "000012", QByteArray(1, '\x02')),
        riga(25, "000012", "000005"),
        riga(34, "000012", QByteArray(1, '\x03')),
        riga(19, "000012", "AB" + zeri(14)),
        riga(28, "000012", "20"),
        riga(29, "000012", "1"),
        riga(33, "000012", "000007"),
    };
    EXPECT_EQ(prepara(SEL_TUTTI), attese);
    // The worked example, byte by byte.
    EXPECT_EQ(attese[0], QByteArray("\x05\x01" "000012W00150\r\n"));

    // The same queue reaches a scale unchanged, one message per send.
    qztest::FakeScale scala;
    ASSERT_TRUE(scala.avvia());
    scala.punta();
    APRE_CONNESSIONE();
    ASSERT_EQ(Connessione.NumErrore, 0);
    // Risposta is cleared before each send, so the OK of one message cannot pass for the answer to
    // the next.
    for (const QByteArray& m : attese) {
        Connessione.Testo = m;
        Connessione.Risposta.clear();
        INVIA_MESSAGGIO();
        EXPECT_EQ(Connessione.Risposta, QByteArray("OK\r\n"));
    }
    CHIUDE_CONNESSIONE();
    // The first check compares the stream cut into messages, the second the raw bytes, so nothing
    // extra can hide between two messages.
    EXPECT_EQ(scala.messaggi(), attese);
    EXPECT_EQ(scala.ricevuti(), attese.join());
}

TEST_F(PreparaPlu, EveryMaskBitGatesItsOwnRow)
{
    pluCompleto(12);
    // Positions count from 1 and the string from 0, hence pos - 1. Position 5, for example, must
    // queue just the row with sub byte 1.
    for (int pos = 1; pos <= 30; ++pos) {
        QString maschera(30, u'0');
        maschera[pos - 1] = u'1';
        a.aggiorna(tabella, "Cod", 12, {{"CampiModificati", maschera}});
        const QList<QByteArray> coda = prepara(SEL_PLU_VARIATI);
        // Stays -1 for positions 25 to 30, which have no pair in kOrdine; those bits must queue
        // nothing.
        int sub = -1;
        for (const auto& [p, s] : kOrdine)
            if (p == pos)
                sub = s;
        if (sub < 0) {
            EXPECT_TRUE(coda.isEmpty()) << pos;
            continue;
        }
        // Has to be fatal: the next line reads coda[0], which does not exist in an empty queue.
        ASSERT_EQ(coda.size(), 1) << pos;
        EXPECT_EQ(static_cast<unsigned char>(coda[0][1]), sub) << pos;
    }
    // Outside changed-only mode the mask plays no part.
    a.aggiorna(tabella, "Cod", 12, {{"CampiModificati", QString(30, u'0')}});
    EXPECT_EQ(prepara(SEL_TUTTI).size(), 24);
    EXPECT_EQ(prepara(12).size(), 24);
}

TEST_F(PreparaPlu, SelectionsAndChangedOnly)
{
    pluCompleto(12);
    // FormatoBCR "0" produces no barcode row, so PLUs 30 and 1 have 23 rows against the 24 of PLU
    // 12.
    a.inserisci(tabella, {{"Cod", 30}, {"FormatoBCR", "0"}, {"CampiModificati", QString(30, u'0')}});
    a.inserisci(tabella, {{"Cod", 1}, {"FormatoBCR", "0"}});  // no mask at all
    // Only the first mask position stays set, which is the row with sub byte 4.
    a.aggiorna(tabella, "Cod", 12, {{"CampiModificati", QStringLiteral("1") + QString(29, u'0')}});

    struct Caso { int32_t selezione; QList<int> chiavi; int righe; };
    // In changed-only mode PLU 1, with no mask, counts as wholly changed and gives 23 rows, PLU 12
    // gives 1 and PLU 30 none. The unlisted negative value -5 selects the same 70 rows as
    // SEL_TUTTI.
    const Caso casi[] = {
        {SEL_TUTTI, {1, 12, 30}, 23 + 24 + 23},
        {12, {12}, 24},
        {99, {}, 0},
        {SEL_PLU_VARIATI, {1, 12}, 23 + 1},
        {-5, {1, 12, 30}, 70},
    };
    for (const Caso& c : casi) {
        const QList<QByteArray> coda = prepara(c.selezione);
        EXPECT_EQ(coda.size(), c.righe) << c.selezione;
        QList<int> chiavi;
        // Bytes 2 to 7 hold the key. Only consecutive repeats are merged, so the list also proves
        // that the PLUs come in ascending order and that their rows are not mixed: an interleaved
        // key would show up twice.
        for (const QByteArray& m : coda) {
            const int k = m.mid(2, 6).toInt();
            if (chiavi.isEmpty() || chiavi.last() != k)
                chiavi << k;
        }
        EXPECT_EQ(chiavi, c.chiavi) << c.selezione;
    }
    // A PLU whose only changed field is the first description sends just that.
    const QList<QByteArray> variati = prepara(SEL_PLU_VARIATI);
    // PLU 1 fills indexes 0 to 22, so index 23 is the single row of PLU 12.
    EXPECT_EQ(variati[23], riga(4, "000012", "MELE GOLDEN               "));
    // Unsaved columns of an upgraded row travel as 0 and blanks.
    EXPECT_EQ(variati[0], riga(1, "000001", "00000"));
    EXPECT_EQ(variati[3], riga(4, "000001", QByteArray(26, ' ')));
    // Sub byte 19 is at index 20 of kOrdine, but PLU 1 has no barcode row, so everything after
    // that gap moves up by one.
    EXPECT_EQ(variati[19], riga(19, "000001", zeri(16)));
}

TEST_F(PreparaPlu, FieldEncodingsAtTheirLimits)
{
    struct Caso { const char* colonna; QVariant valore; int sub; QByteArray payload; };
    // The number width is a minimum: 1000.00 becomes six digits and is not cut. Texts are cut to
    // their width, 26 for descriptions and 16 for the lot, after leading blanks are dropped. A
    // barcode format of 8 characters gives no row, and 300 does not fit in a byte and travels as
    // 0. An empty {} payload means that no row is expected.
    const Caso casi[] = {
        {"Prezzo", 1000.0, 1, "100000"},
        {"Prezzo", 1.15, 1, "00115"},
        {"Descrizione1", QString(30, u'X'), 4, QByteArray(26, 'X')},
        {"FormatoBCR", " 2000012 ", 8, "200001200000"},
        {"FormatoBCR", "123456789012", 8, "123456789012"},
        {"FormatoBCR", "12345678", 8, {}},
        {"FormatoBCR", "0", 8, {}},
        {"Lotto", "  LOTTO 1234567890123", 19, "LOTTO 1234567890"},
        {"TipoBCR", 300, 32, zeri(1)},
        {"Descrizione2", QStringLiteral("caffè"), 23, "caff\xE8" + QByteArray(21, ' ')},
    };
    // One row serves all the cases. Values left by earlier cases do no harm, because each case
    // looks only at the row with its own sub byte.
    a.inserisci(tabella, {{"Cod", 5}});
    for (const Caso& c : casi) {
        a.aggiorna(tabella, "Cod", 5, {{c.colonna, c.valore}});
        const QList<QByteArray> coda = prepara(5);
        QByteArray trovata;
        for (const QByteArray& m : coda)
            if (static_cast<unsigned char>(m[1]) == c.sub)
                trovata = m;
        // Tests for null, not for empty: {} makes a null array, while zeri(1) is a real payload of
        // one NUL byte.
        if (c.payload.isNull()) {
            EXPECT_TRUE(trovata.isEmpty()) << c.colonna << " " << c.valore.toString().toStdString();
        } else {
            EXPECT_EQ(trovata, riga(c.sub, "000005", c.payload)) << c.colonna;
        }
    }
}

TEST_F(PreparaPlu, StopEmptiesBothQueues)
{
    pluCompleto(12);
    pluCompleto(13);
    // Puts a row in MESSRX beforehand, so that the zero count below means something was removed.
    ACCODA_MESSRX("R", "");
    EXPECT_TRUE(prepara(SEL_TUTTI, true).isEmpty());
    EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM MESSRX").toInt(), 0);
    // The dispatcher empties the queues and counts what it queued.
    const bool fermo = false;
    // With two PLUs in the table, 24 shows that only PLU 13 was built and that the return value
    // counts messages, not PLUs.
    EXPECT_EQ(PREPARA_RICHIESTA(TIPO_PLU, 13, 0, 0, fermo), 24);
}

TEST_F(PreparaPlu, StopPressedWhileBuildingEmptiesBothQueues)
{
    pluCompleto(12);
    pluCompleto(13);
    pluCompleto(14);
    SVUOTA_MESSAGGI();
    // Queued after the emptying, so only the interrupted build can have removed it.
    ACCODA_MESSRX("R", "");
    // "Interrompi" arrives as a window event: the builder sees it only
    // through its own event processing after the first PLU.
    bool fermo = false;
    // A queued call runs only when this thread processes events, so fermo cannot change before
    // PREPARA_PLU starts. The builder must take the flag by reference and read it again while it
    // works; a copy made at the call would stay false.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&fermo] { fermo = true; }, Qt::QueuedConnection);
    PREPARA_PLU(SEL_TUTTI, fermo);
    EXPECT_TRUE(fermo);
    EXPECT_TRUE(a.coda().isEmpty());
    EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM MESSRX").toInt(), 0);
}
