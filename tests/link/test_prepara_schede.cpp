// Traceability and nutrition sheets, recipes.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "database.h"
#include "helper_archivio.h"
#include "prepara.h"
#include "state.h"

using namespace qz;

namespace {

// Like a PLU frame, but with the record type and the operation left open. The sub byte is a
// character such as '0', not a small number, and the payload may be missing, as in the 'C' rows of
// a recipe.
QByteArray rec(int tipo, char sub, const char* chiave, char op, const QByteArray& payload = {})
{
    return QByteArray(1, static_cast<char>(tipo)) + QByteArray(1, sub) + chiave + QByteArray(1, op) + payload +
           "\r\n";
}

class PreparaSchede : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(a.ok()); }
    // Goes through the dispatcher, which empties the queues itself, so several calls in one test
    // do not add up.
    QList<QByteArray> prepara(int16_t tipo, int32_t selezione, int16_t modello = 1, bool stop = false)
    {
        PREPARA_RICHIESTA(tipo, selezione, 0, modello, stop);
        return a.coda();
    }
    qztest::ArchivioProva a;
};

} // namespace

TEST_F(PreparaSchede, TraceabilitySheets)
{
    const QString t = a.tabellaBanco("TRACCIABILITA_");
    // Sheet 5 goes in before sheet 3, yet 3 must come out first: the order follows the Id, not the
    // insertion.
    a.inserisci(t, {{"Id", 5}, {"D1", "X"}});
    a.inserisci(t, {{"Id", 3}, {"D1", "ABC"}, {"D2", "12345678901234"}, {"D4", ""}, {"D10", "fine"}});

    QList<QByteArray> foglio3;
    // Each sheet is ten rows of ten characters. "ABC" is filled with blanks, the 14 characters of
    // D2 are cut to 10, and both a missing column (D3) and an empty one (D4) still travel as blank
    // rows.
    const QByteArray righe[10] = {"ABC       ", "1234567890", "          ", "          ", "          ",
                                  "          ", "          ", "          ", "          ", "fine      "};
    // The sub byte is '0' + k, so D1 goes out as '0' and D10 as '9'.
    for (int k = 0; k < 10; ++k)
        foglio3 << rec(6, static_cast<char>('0' + k), "000003", 'W', righe[k]);

    const QList<QByteArray> tutti = prepara(TIPO_LOTTI, SEL_TUTTI);
    ASSERT_EQ(tutti.size(), 20);
    EXPECT_EQ(tutti.mid(0, 10), foglio3);
    EXPECT_EQ(tutti[10], rec(6, '0', "000005", 'W', "X         "));
    EXPECT_EQ(prepara(TIPO_LOTTI, 3), foglio3);
    EXPECT_TRUE(prepara(TIPO_LOTTI, 7).isEmpty());
}

// A code wider than the six digits of the key is never sent: every byte
// after the key would land one place late.
TEST_F(PreparaSchede, ACodeWiderThanTheKeyIsLeftOutAndLogged)
{
    for (const char* prefisso : {"TRACCIABILITA_", "NUTRIZIONALI_"}) {
        const QString t = a.tabellaBanco(prefisso);
        // 1234567 has seven digits, one more than the key holds. The normal record beside it shows
        // that the rest of the run still goes out.
        a.inserisci(t, {{"Id", 1234567}, {"D1", "TROPPO"}});
        a.inserisci(t, {{"Id", 3}, {"D1", "ABC"}});
    }
    for (int16_t tipo : {TIPO_LOTTI, TIPO_NUTRIZIONALI}) {
        const QList<QByteArray> m = prepara(tipo, SEL_TUTTI);
        ASSERT_EQ(m.size(), 10) << tipo;
        for (const QByteArray& r : m)
            EXPECT_EQ(r.mid(2, 6), "000003") << tipo;
        // Asking for the wide code by itself does not get round the rule either.
        EXPECT_TRUE(prepara(tipo, 1234567).isEmpty()) << tipo;
    }
    int righe = 0;
    for (const QByteArray& r : a.righeLogTx())
        righe += r.startsWith("ERRORE |") && r.contains("1234567") ? 1 : 0;
    // Two record types times two requests, the whole table and the single code, with one ERRORE
    // line for each request.
    EXPECT_EQ(righe, 4);
}

TEST_F(PreparaSchede, NutritionRowsOfTenOrForty)
{
    const QString t = a.tabellaBanco("NUTRIZIONALI_");
    // 45 characters is longer than both row widths, so the cut is seen at 40 as well as at 10.
    const QString lunga = QString(45, u'N');
    a.inserisci(t, {{"Id", 2}, {"D1", lunga}, {"D2", "kcal 100"}, {"LenRigo", 40}});
    a.inserisci(t, {{"Id", 4}, {"D1", lunga}});  // no width: rows of 10

    struct Caso { int32_t sel; int16_t modello; int tipo; int larghezza; };
    // The wide form, type 105 with rows of 40, needs both a LenRigo of 40 and model 4. Record 2 on
    // models 1 and 0, and record 4 without a width on model 4, fall back to type 16 with rows of
    // 10.
    const Caso casi[] = {{2, 4, 105, 40}, {2, 1, 16, 10}, {2, 0, 16, 10}, {4, 4, 16, 10}};
    for (const Caso& c : casi) {
        const QList<QByteArray> coda = prepara(TIPO_NUTRIZIONALI, c.sel, c.modello);
        ASSERT_EQ(coda.size(), 10);
        const QByteArray chiave = QByteArray::number(c.sel).rightJustified(6, '0');
        EXPECT_EQ(coda[0], rec(c.tipo, '0', chiave, 'W', QByteArray(c.larghezza, 'N'))) << c.sel << c.modello;
        if (c.sel == 2) {
            EXPECT_EQ(coda[1], rec(c.tipo, '1', chiave, 'W', QByteArray("kcal 100").leftJustified(c.larghezza, ' ')));
        }
        EXPECT_EQ(coda[9], rec(c.tipo, '9', chiave, 'W', QByteArray(c.larghezza, ' ')));
        // The longest message: 2 bytes of type and sub byte, 6 of key, 1 of operation, 40 of text
        // and 2 of line end make 51.
        EXPECT_LE(coda[0].size(), 51);
    }
}

TEST_F(PreparaSchede, RecipeIsOneHundredAndNineMessages)
{
    const QString t = a.tabellaBanco("RICETTE_");
    // Cells: 1000 characters of text with line ends and empty cells, and
    // their attributes.
    QString testo, attributi;
    // Every 26th cell holds character 31 and every 7th of the others character 3, with letters
    // elsewhere. The attributes repeat every four cells, which does not divide 26, so neighbouring
    // lines differ and a shifted cut is noticed.
    for (int i = 0; i < 1000; ++i) {
        testo += i % 26 == 25 ? QChar(31) : i % 7 == 0 ? QChar(3) : QChar(u'A' + i % 26);
        attributi += QChar(u'0' + (i % 4 == 0 ? 1 : 4));
    }
    QVariantMap r{{"IdRicetta", 4}, {"TipoFNT", 2}, {"FlgDurva", 0}, {"CampiModificati", QString(30, u'1')}};
    // The table stores 20 columns of 50 cells, but the messages carry 36 lines of 26. The second
    // line, cells 26 to 51, therefore takes its text from both RigoV1 and RigoV2.
    for (int c = 0; c < 20; ++c) {
        r[QStringLiteral("RigoV%1").arg(c + 1)] = testo.mid(50 * c, 50);
        r[QStringLiteral("RigoP%1").arg(c + 1)] = attributi.mid(50 * c, 50);
    }
    a.inserisci(t, r);

    const QList<QByteArray> coda = prepara(TIPO_RICETTE, 4);
    // 36 'C' rows, one 'd' row, 36 attribute rows and 36 text rows: 109. The blocks start at
    // indexes 0, 36, 37 and 73.
    ASSERT_EQ(coda.size(), 109);
    const QByteArray linee = "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRS";
    ASSERT_EQ(linee.size(), 36);
    for (int k = 0; k < 36; ++k) {
        EXPECT_EQ(coda[k], rec(9, linee[k], "000004", 'C'));
        EXPECT_EQ(coda[37 + k], rec(9, linee[k], "000004", 'W', attributi.mid(26 * k, 26).toLatin1()));
        EXPECT_EQ(coda[73 + k], rec(8, linee[k], "000004", 'W', testo.mid(26 * k, 26).toLatin1()));
    }
    // The payload is TipoFNT plus one: 2 gives 3 here, and 0 gives 1 in the next test.
    EXPECT_EQ(coda[36], rec(8, 'd', "000004", 'W', QByteArray(1, '\x03')));
    // Characters after the 936th are not sent.
    EXPECT_EQ(coda[108].mid(9, 26), testo.mid(910, 26).toLatin1());
}

TEST_F(PreparaSchede, ShortRecipeAndChangedRecipes)
{
    const QString t = a.tabellaBanco("RICETTE_");
    a.inserisci(t, {{"IdRicetta", 1}, {"TipoFNT", 0}, {"FlgDurva", 0}, {"CampiModificati", QString(30, u'1')},
                    {"RigoV1", QString(30, u'T')}, {"RigoP1", QString(30, u'4')}});
    a.inserisci(t, {{"IdRicetta", 2}, {"TipoFNT", 1}, {"FlgDurva", 0}, {"CampiModificati", QString(30, u'0')}});
    a.inserisci(t, {{"IdRicetta", 3}, {"TipoFNT", 1}, {"FlgDurva", 0}});  // never saved since the upgrade
    // FlgDurva is 1, which keeps this recipe out of every selection below, even when it is asked
    // for by its own code and marked as changed.
    a.inserisci(t, {{"IdRicetta", 5}, {"TipoFNT", 1}, {"FlgDurva", 1}, {"CampiModificati", QString(30, u'1')}});

    const QList<QByteArray> una = prepara(TIPO_RICETTE, 1);
    ASSERT_EQ(una.size(), 109);
    EXPECT_EQ(una[36], rec(8, 'd', "000001", 'W', QByteArray(1, '\x01')));
    // Thirty cells fill one line of 26 and leave 4 for the second. Text lines are not padded, and
    // those past the end are still sent with an empty payload, so the count stays 109.
    EXPECT_EQ(una[73], rec(8, '0', "000001", 'W', QByteArray(26, 'T')));
    EXPECT_EQ(una[74], rec(8, '1', "000001", 'W', "TTTT"));
    EXPECT_EQ(una[75], rec(8, '2', "000001", 'W'));
    EXPECT_EQ(una[38], rec(9, '1', "000001", 'W', "4444"));

    struct Caso { int32_t sel; QList<int> ricette; };
    // Changed-only takes recipe 1 and also recipe 3, whose missing mask counts as changed. Recipe
    // 2 has a mask of zeros and is left out there, but goes out when asked for by code.
    const Caso casi[] = {{SEL_RICETTE_VARIATE, {1, 3}}, {SEL_TUTTI, {1, 2, 3}}, {5, {}}, {2, {2}}};
    for (const Caso& c : casi) {
        const QList<QByteArray> coda = prepara(TIPO_RICETTE, c.sel);
        QList<int> viste;
        // Steps from one recipe to the next, which works because each one takes exactly 109
        // messages; the size check below confirms it.
        for (int i = 0; i < coda.size(); i += 109)
            viste << coda[i].mid(2, 6).toInt();
        EXPECT_EQ(viste, c.ricette) << c.sel;
        EXPECT_EQ(coda.size(), 109 * c.ricette.size()) << c.sel;
    }
}

TEST_F(PreparaSchede, StopEmptiesTheQueues)
{
    a.inserisci(a.tabellaBanco("TRACCIABILITA_"), {{"Id", 1}});
    a.inserisci(a.tabellaBanco("NUTRIZIONALI_"), {{"Id", 1}});
    a.inserisci(a.tabellaBanco("RICETTE_"), {{"IdRicetta", 1}, {"FlgDurva", 0}});
    for (int16_t tipo : {TIPO_LOTTI, TIPO_NUTRIZIONALI, TIPO_RICETTE}) {
        // The same data without stop does queue messages, so the empty queue on the next line is
        // due to the stop alone.
        EXPECT_EQ(prepara(tipo, SEL_TUTTI, 1, false).isEmpty(), false) << tipo;
        EXPECT_TRUE(prepara(tipo, SEL_TUTTI, 1, true).isEmpty()) << tipo;
    }
}

TEST_F(PreparaSchede, StopPressedWhileBuildingEmptiesTheQueues)
{
    // Several records of each kind, so that work is still left when the stop is noticed after the
    // first.
    for (int id : {1, 2, 3}) {
        a.inserisci(a.tabellaBanco("TRACCIABILITA_"), {{"Id", id}});
        a.inserisci(a.tabellaBanco("NUTRIZIONALI_"), {{"Id", id}});
        a.inserisci(a.tabellaBanco("RICETTE_"), {{"IdRicetta", id}, {"FlgDurva", 0}});
    }
    for (int16_t tipo : {TIPO_LOTTI, TIPO_NUTRIZIONALI, TIPO_RICETTE}) {
        // A new flag for each type. The queued call holds a reference to it, so it must have run
        // before this scope ends; the check on fermo after the build proves that it did.
        bool fermo = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&fermo] { fermo = true; },
                                  Qt::QueuedConnection);
        PREPARA_RICHIESTA(tipo, SEL_TUTTI, 0, 4, fermo);
        EXPECT_TRUE(fermo) << tipo;
        EXPECT_TRUE(a.coda().isEmpty()) << tipo;
    }
}
