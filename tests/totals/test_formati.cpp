// What the totals windows share: report fields, header and footer
// lines, the totals CSV lines, and the storing of the partial totals that a
// scale answers, on a real database.
#include <gtest/gtest.h>

#include <QFile>

#include "db.h"
#include "helper_archivio.h"
#include "helper_totali.h"
#include "parziali.h"
#include "state.h"
#include "totali_comune.h"

using namespace qztest;

// Both functions are given the same text and width. The left one pads on the right and cuts to the
// width; the right one pads on the left and lets longer text through. "123,500 Kg." has 11
// characters: in a field of 10 the left one drops the final dot, the right one keeps it.
TEST(CampiStampa, LeftAndRightFields)
{
    struct Caso {
        const char* testo;
        int larghezza;
        const char* sinistro;
        const char* destro;
    } casi[] = {
        {"ABC", 5, "ABC  ", "  ABC"},
        {"ABCDEFG", 5, "ABCDE", "ABCDEFG"},  // a figure is never cut
        {"", 3, "   ", "   "},
        {"12,500 Kg.", 10, "12,500 Kg.", "12,500 Kg."},
        {"123,500 Kg.", 10, "123,500 Kg", "123,500 Kg."},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(qz::campoSinistro(c.testo, c.larghezza), c.sinistro) << c.testo;
        EXPECT_EQ(qz::campoDestro(c.testo, c.larghezza), c.destro) << c.testo;
    }
}

// A figure wider than its field is printed whole after a blank; the next
// fields take back their columns where their blanks allow.
TEST(CampiStampa, AReportRowNeverCutsAFigure)
{
    // The fields end at columns 4, 10, 20, 26 and 36. "1234,500 Kg." starts at 10 and ends at 22,
    // so the 3 gives up two blanks and still ends at 26. "12345678,000 Kg." ends at 26, pushing
    // the 3 to 28, and the amount is back in place at 36. In the last case there are no blanks
    // left to give up, so a single one separates the fields and the line grows to 45.
    struct Caso {
        const char* qta;
        const char* atteso;
    } casi[] = {
        {"2,500 Kg.", "7   PANE   2,500 Kg.     3    8,50 E"},
        {"1234,500 Kg.", "7   PANE  1234,500 Kg.   3    8,50 E"},
        {"12345678,000 Kg.", "7   PANE  12345678,000 Kg. 3  8,50 E"},
        {"123456789012345678,000 Kg.", "7   PANE  123456789012345678,000 Kg. 3 8,50 E"},
    };
    for (const Caso& c : casi) {
        // The calls are chained in column order, since the place of a field depends on how far the
        // ones before it reached.
        const QString r = qz::RigaStampa()
                              .sinistro("7", 4)
                              .sinistro("PANE", 6)
                              .destro(c.qta, 10)
                              .destro("3", 6)
                              .destro("8,50 E", 10)
                              .riga();
        EXPECT_EQ(r.toStdString(), c.atteso);
    }
    // A name that fills its field still gets a blank before the figure.
    EXPECT_EQ(qz::RigaStampa().sinistro("ABCDEF", 6).destro("1234,500 Kg.", 10).riga().toStdString(),
              "ABCDEF 1234,500 Kg.");
}

TEST(CampiStampa, NumbersOfTheListsInItalian)
{
    // The float nearest to 1.005 lies slightly below it, at about 1.004999995, yet 1,01 is
    // expected: rounding the exact binary value would give 1,00. The mask "0000" fills up with
    // zeros, while "#0" adds none.
    struct Caso {
        float v;
        const char* maschera;
        const char* atteso;
    } casi[] = {
        {1234.5f, "#0.00", "1234,50"}, {-1.25f, "#0.00", "-1,25"}, {0.0f, "#0.00", "0,00"},
        {2.5f, "#0.000", "2,500"},     {1.005f, "#0.00", "1,01"},  {3.0f, "#0", "3"},
        {17.0f, "0000", "0017"},       {0.75f, "#0.000", "0,750"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(qz::formatoSingolo(c.v, c.maschera), c.atteso) << c.v << " " << c.maschera;
}

TEST(CampiStampa, HeadersAndFooters)
{
    const QString plu = qz::intestazioneStampaPlu();
    // The length is fixed along with the text because the start alone is compared below.
    EXPECT_EQ(plu.size(), 106);
    EXPECT_TRUE(plu.startsWith("COD. NOME                Q.ta'        N.Oper.   Totale         N.St.   ")) << plu.toStdString();
    const QString op = qz::intestazioneStampaOperatori();
    EXPECT_EQ(op.size(), 101);
    EXPECT_TRUE(op.startsWith("N. NOME           N.Oper. Totale         N.Re.   Resi       ")) << op.toStdString();

    // Arguments are weight, net, voids and discounts, in the order of the lines. A figure is
    // aligned right in ten characters after the label and a blank; 12345678,00 has eleven, so its
    // line is one longer.
    const auto p = qz::piediStampaPlu(12.5f, -3.25f, 1.0f, 12345678.0f);
    EXPECT_EQ(p[0], "TOTALE    KG.     12,500");
    EXPECT_EQ(p[1], "TOTALE   EURO      -3,25");
    EXPECT_EQ(p[2], "TOTALE STORNI       1,00");
    EXPECT_EQ(p[3], "TOTALE SCONTI 12345678,00");   // longer than ten: whole
    // The first argument is a count and is printed without decimals, unlike the three amounts
    // after it.
    const auto o = qz::piediStampaOperatori(7.0f, 10.0f, 0.0f, 0.5f);
    EXPECT_EQ(o[0], "TOTALE SCONTR.          7");
    EXPECT_EQ(o[1], "TOTALE    EURO      10,00");
    EXPECT_EQ(o[2], "TOTALE  STORNI       0,00");
    EXPECT_EQ(o[3], "TOTALE  SCONTI       0,50");
}

TEST(FileCsv, LabelLinesOfTheThreeColumnSets)
{
    const QByteArray op = qz::rigaEtichetteCsv(qz::colonneCsvOperatori());
    // 122 characters of labels and separators plus CR LF.
    EXPECT_EQ(op.size(), 122 + 2);
    EXPECT_EQ(op, "DATA      ;N. ;NOME           ;N.Oper. ;Totale         ;N.Re.   ;Resi       ;N.St.   ;"
                  "Storni     ;N.Sc.   ;Sconti        ;\r\n");
    // The partial operator totals have no day: their labels are the stored ones without the first
    // 11 characters, which are "DATA" padded to ten and its semicolon.
    EXPECT_EQ(qz::rigaEtichetteCsv(qz::colonneCsvParzialiOperatori()), op.mid(11));
    EXPECT_EQ(qz::rigaEtichetteCsv(qz::colonneCsvPlu()),
              "COD.   ;NOME                ;Q.ta'        ;N.Oper.   ;Totale         ;N.St.   ;Storni       ;"
              "N.Sc.   ;Sconti        ;\r\n");
}

// A value must not break the line apart. The semicolon, the CR and the LF each become a blank, so
// with the blank already there two stand between the words, and the name is then cut to 20. In the
// second check the accented letter and the euro sign take one byte each, so 11 bytes cover the
// number, the name and both separators; UTF-8 would need more.
TEST(FileCsv, ValuesPaddedWhereTheSetSaysAndKeptOnTheirLine)
{
    const QStringList v{"17", "MELE; GIALLE\r\nBIO ROSSE", "2,500", "3", "8,50", "1", "1,00", "0", "0,00"};
    EXPECT_EQ(qz::rigaValoriCsv(qz::colonneCsvPlu(), v),
              "17     ;MELE  GIALLE  BIO RO;2,500;3;8,50;1;1,00;0;0,00;\r\n");
    // Windows-1252 in the file.
    EXPECT_EQ(qz::rigaValoriCsv(qz::colonneCsvParzialiOperatori(), {"1", QString::fromUtf8("NICOLÒ €")}).left(11),
              QByteArray("1;NICOL\xD2 \x80;"));
}

namespace {

// Stores partial answers in a real database of its own for each test, with counter 1 as the
// current one.
class Parziali : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::StatoProgramma.BANCO = 1;
        // Operator names are columns of the counter's row, numbered with two digits; naming just
        // operator 3 lets the others show their defaults.
        db.aggiorna("BANCHI", "IdBanco", 1, {{"NomeOP03", "MARIA"}});
    }
    qztest::ArchivioProva db;
};

} // namespace

TEST_F(Parziali, AnswersAreTakenByTheirLengthAndErrors)
{
    // The dividing line falls between 64 bytes, a PLU record with its CR LF, and 65, an operator
    // record without one. The start is looked at as well: "E4" or two zero bytes rule out an
    // answer that is long enough. The zero bytes need an explicit length, as a plain string would
    // end at the first one. "E5" and "OK" with CR LF still count as PLU answers.
    struct Caso {
        QByteArray risposta;
        qz::TipoRispostaParziale tipo;
    } casi[] = {
        {"", qz::TipoRispostaParziale::Nessuna},
        {"E1", qz::TipoRispostaParziale::Nessuna},
        {"E4" + recordPlu(3, "X", 1, 100) + "\r\n", qz::TipoRispostaParziale::Nessuna},
        {QByteArray("\0\0", 2) + recordPlu(3, "X", 1, 100), qz::TipoRispostaParziale::Nessuna},
        {"E5\r\n", qz::TipoRispostaParziale::Plu},
        {"OK\r\n", qz::TipoRispostaParziale::Plu},
        {recordPlu(3, "X", 1, 100) + "\r\n", qz::TipoRispostaParziale::Plu},   // 64
        {recordOperatore(1, 1, 100), qz::TipoRispostaParziale::Operatore},      // 65
        {recordOperatore(1, 1, 100) + "\r\n", qz::TipoRispostaParziale::Operatore},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(c.tipo, qz::tipoRispostaParziale(c.risposta)) << c.risposta.toStdString();
}

TEST_F(Parziali, PluRecordsStoredOrDropped)
{
    // Amounts arrive in hundredths and quantities in thousandths, so 1250 is stored as 12.5 and
    // 2500 as 2.5. Being taken for a PLU answer does not mean being stored: "E5" leaves no row. In
    // the shortened record 12.34 becomes 12, since the cents were in the part cut off, and the
    // fields after it are zero.
    struct Caso {
        QByteArray risposta;
        const char* riga; // "" = nothing stored
    } casi[] = {
        {recordPlu(17, "MELE GOLDEN", 3, 1250, 1, 100, 2, 25, 2500) + "\r\n",
         "17|MELE GOLDEN     |2.5|3|12.5|1|1|2|0.25|0"},
        {recordPlu(0, "ZERO", 3, 1250) + "\r\n", ""},        // code 0
        {recordPlu(18, "NESSUNA", 0, 1250) + "\r\n", ""},    // no sale operations
        {"99999NOVANTANOVEMILA00001000100", ""},             // code beyond 16 bits
        {"E5\r\n", ""},
        // Cut short after the amount's first four digits: the rest reads "0".
        {recordPlu(19, "CORTO", 2, 1234).left(30), "19|CORTO           |0|2|12|0|0|0|0|0"},
    };
    for (const Caso& c : casi) {
        // Emptied before each case, so a row found afterwards can only come from the answer just
        // given.
        qz::Archivio.DB->execute("DELETE FROM VENDPLUTEMP");
        qz::REGISTRA_PARZIALE_PLU(c.risposta);
        // The columns come back joined by a bar, which makes the padding of the name visible in
        // the comparison.
        const QStringList righe =
            tabella("SELECT Cod, Descrizione1, Qta, NumOP, TotOP, NumST, TotST, NumSC, TotSC, TotGEN FROM VENDPLUTEMP");
        if (QByteArray(c.riga).isEmpty())
            EXPECT_TRUE(righe.isEmpty()) << c.risposta.toStdString();
        else
            EXPECT_EQ(righe, QStringList{c.riga}) << c.risposta.toStdString();
    }
}

TEST_F(Parziali, OperatorNamesFromTheCurrentCounter)
{
    // Operator 3 gets the name set in SetUp and operator 1 its default, while 9 and 12 are both
    // stored as SINGLE TICKET. Operator 0 is dropped when the counter exists, because there is no
    // name column to read. With counter 7, which has no row, the name stays blank and even
    // operator 0 is stored.
    struct Caso {
        int banco;
        QByteArray risposta;
        const char* riga;
    } casi[] = {
        {1, recordOperatore(3, 4, 2000, 1, 150, 2, 300, 1, 50, 1500, 4), "3|MARIA               |4|20|1|1.5|2|3|1|0.5|15|4"},
        {1, recordOperatore(1, 1, 100), "1|OP.1                |1|1|0|0|0|0|0|0|0|0"},
        {1, recordOperatore(9, 2, 500), "9|SINGLE TICKET       |2|5|0|0|0|0|0|0|0|0"},
        {1, recordOperatore(12, 2, 500), "12|SINGLE TICKET       |2|5|0|0|0|0|0|0|0|0"},
        {1, recordOperatore(0, 2, 500), ""},                      // no name column for 0
        {1, recordOperatore(4, 0, 500), ""},                      // no operations
        {1, recordOperatore(99999, 2, 500), ""},                  // beyond 16 bits
        {7, recordOperatore(3, 1, 100), "3|                    |1|1|0|0|0|0|0|0|0|0"},  // counter missing
        {7, recordOperatore(0, 1, 100), "0|                    |1|1|0|0|0|0|0|0|0|0"},
    };
    for (const Caso& c : casi) {
        // The name lookup uses the program's current counter, so it is set before the answer is
        // registered.
        qz::StatoProgramma.BANCO = static_cast<int16_t>(c.banco);
        qz::Archivio.DB->execute("DELETE FROM VENDOPTEMP");
        qz::REGISTRA_PARZIALE_OPERATORE(c.risposta);
        const QStringList righe = tabella("SELECT IdOp, NomeOP, NumOP, TotOP, NumRE, TotRE, NumST, TotST, NumSC, "
                                          "TotSC, TotGEN, Scontrini FROM VENDOPTEMP");
        if (QByteArray(c.riga).isEmpty())
            EXPECT_TRUE(righe.isEmpty()) << c.risposta.toStdString();
        else
            EXPECT_EQ(righe, QStringList{c.riga}) << c.risposta.toStdString();
    }
    // The counter is program-wide state and the last cases leave it at 7.
    qz::StatoProgramma.BANCO = 1;
}

// A second record does not replace or add to the first, even with the same code; reading by Id
// shows both in the order of arrival.
TEST_F(Parziali, TwoRecordsWithOneCodeGiveTwoRows)
{
    qz::REGISTRA_PARZIALE_PLU(recordPlu(5, "A", 1, 100) + "\r\n");
    qz::REGISTRA_PARZIALE_PLU(recordPlu(5, "B", 2, 200) + "\r\n");
    EXPECT_EQ(tabella("SELECT Cod, Descrizione1 FROM VENDPLUTEMP ORDER BY Id"),
              QStringList({"5|A               ", "5|B               "}));
}
