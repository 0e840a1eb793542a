// The article record on a real database: load, save with the change mask,
// clear, delete, the free-code search, the list's rows and the list print
// lines.
#include "test_plu_comune.h"

#include "log.h"
#include "plu_record.h"

using namespace plutest;
using qz::DatiPlu;

namespace {

// Each test here works on the global record DatiPlu: CARICA_PLU fills it, the test changes its
// fields, and SALVA_PLU(nuovo) writes it to the row with the record's code. The flag that the load
// sets must reach the save, since it decides between adding a row and updating one.
class RecordPlu : public PluProva {};

TEST_F(RecordPlu, ANewCodeGetsTheDefaultsAndItsSaveWritesAFullMask)
{
    // Starts as the opposite of the expected answer, so the check after the load proves that
    // CARICA_PLU sets the flag itself.
    bool nuovo = false;
    qz::CARICA_PLU(44, nuovo);
    EXPECT_TRUE(nuovo);
    EXPECT_EQ(DatiPlu.Cod, 44);
    EXPECT_EQ(DatiPlu.FlgPrezzo, 1);
    EXPECT_EQ(DatiPlu.Prezzo, 0.0f);
    EXPECT_EQ(DatiPlu.TipoBCR, 0);
    EXPECT_EQ(DatiPlu.NumeroANI, 0);
    EXPECT_TRUE(DatiPlu.Descrizione1.isEmpty() && DatiPlu.FormatoBCR.isEmpty() && DatiPlu.Lotto.isEmpty());
    // The mask of a new code is 30 zeros in memory and becomes 30 ones when the save adds the row,
    // so every field counts as changed.
    EXPECT_EQ(DatiPlu.CampiModificati, QString(30, u'0'));
    EXPECT_FALSE(esiste(44)) << "loading writes nothing";

    DatiPlu.Descrizione1 = QStringLiteral("PERE");
    qz::SALVA_PLU(nuovo);
    EXPECT_EQ(colonna(44, "CampiModificati").toString(), QString(30, u'1'));
    EXPECT_EQ(colonna(44, "FlgVariato").toInt(), 1);
    EXPECT_EQ(colonna(44, "Descrizione1").toString(), "PERE");
    // Empty texts are not stored empty: descriptions and the generic text become one space, the
    // barcode format and the lot become "0".
    EXPECT_EQ(colonna(44, "Descrizione2").toString(), " ");
    EXPECT_EQ(colonna(44, "TestoGenerico").toString(), " ");
    EXPECT_EQ(colonna(44, "FormatoBCR").toString(), "0");
    EXPECT_EQ(colonna(44, "Lotto").toString(), "0");
    EXPECT_EQ(colonna(44, "FlgPrezzo").toInt(), 1);
    // The save writes the "0" for an empty barcode format back into the record, but leaves the
    // record's empty Descrizione2 alone. The space goes to the table only.
    EXPECT_EQ(DatiPlu.FormatoBCR, "0");
    EXPECT_EQ(DatiPlu.Descrizione2, "") << "the record keeps its own texts";
}

TEST_F(RecordPlu, AStoredArticleLoadsEveryColumnAndTheUpgradedColumnsReadAsZero)
{
    inserisciPlu(5);
    // NULL in these four columns must load as 0, and a NULL mask as 30 zeros.
    inserisciPlu(6, {{"Glassatura", QVariant()}, {"GlassaturaTipo", QVariant()}, {"NumeroANI", QVariant()},
                     {"CampiModificati", QVariant()}});
    bool nuovo = true;
    qz::CARICA_PLU(5, nuovo);
    EXPECT_FALSE(nuovo);
    EXPECT_EQ(DatiPlu.Descrizione1, "MELE GOLDEN");
    // 1.5 has an exact binary form, so the float can be compared with plain equality. A price such
    // as 1.1 would need a tolerance.
    EXPECT_EQ(DatiPlu.Prezzo, 1.5f);
    EXPECT_EQ(DatiPlu.NumTasto, 12);
    EXPECT_EQ(DatiPlu.FormatoBCR, "2000000");
    EXPECT_EQ(DatiPlu.Glassatura, 15);
    EXPECT_EQ(DatiPlu.NumeroANI, 7);
    qz::CARICA_PLU(6, nuovo);
    EXPECT_EQ(DatiPlu.Glassatura, 0);
    EXPECT_EQ(DatiPlu.GlassaturaTipo, 0);
    EXPECT_EQ(DatiPlu.NumeroANI, 0);
    EXPECT_EQ(DatiPlu.CampiModificati, QString(30, u'0'));
}

// One save of stored article 5 after a change: the mask and what is stored.
struct CasoMaschera {
    const char* nome;
    QVariantMap riga;                          // columns of the stored row
    // Applied to DatiPlu between the load and the save.
    std::function<void(qz::DatiPluT&)> cambia; // the user's change
    // An initializer_list does not own its numbers. They live as long as the table in the test, so
    // a case must not be copied to somewhere that outlives it.
    std::initializer_list<int> segnati;
    const char* colonna;                       // a column to check afterwards
    QVariant atteso;
};

// The mask comes from comparing the record with the stored row, not from noting edits. So 40
// stored characters saved untouched still mark field 1, because the save cuts them to 26. An
// emptied barcode marks 14 although "0" is stored again, and a change from NULL stores 5 without a
// mark.
TEST_F(RecordPlu, EachSaveMarksExactlyTheFieldsItChanges)
{
    const QString lunga(40, u'X');
    const CasoMaschera casi[] = {
        {"nothing", {}, [](qz::DatiPluT&) {}, {}, "FlgVariato", 1},
        {"price", {}, [](qz::DatiPluT& d) { d.Prezzo = 2.25f; }, {5}, "Prezzo", 2.25},
        {"case of one letter", {}, [](qz::DatiPluT& d) { d.Descrizione1 = "MELE GOLDEn"; }, {1}, "Descrizione1",
         "MELE GOLDEn"},
        {"40 characters saved unchanged", {{"Descrizione1", lunga}}, [](qz::DatiPluT&) {}, {1}, "Descrizione1",
         QString(26, u'X')},
        {"barcode emptied", {{"FormatoBCR", "0"}}, [](qz::DatiPluT& d) { d.FormatoBCR.clear(); }, {14}, "FormatoBCR",
         "0"},
        {"null glazing", {{"Glassatura", QVariant()}}, [](qz::DatiPluT& d) { d.Glassatura = 5; }, {}, "Glassatura", 5},
        {"16-bit against the stored number", {}, [](qz::DatiPluT& d) { d.IdRicetta = 9; d.CodMer = 4; }, {4},
         "CodMer", 4},
        {"every other field",
         {},
         [](qz::DatiPluT& d) {
             // Changes the 21 fields that the cases above leave out of their marks or mark alone:
             // numbers 2, 3 and 6 to 24. Each value must differ from the one inserisciPlu stores,
             // or its mark would be missing.
             d.Descrizione2 = "X"; d.FlgPrezzo = 0; d.Reparto = 3; d.Tara = 30; d.ModoVEN = 0; d.Sconto = 1;
             d.NumTasto = 1; d.TestoGenerico = "Y"; d.GGScad = 1; d.ModoScad = 0; d.FormatoBCR = "1";
             d.IdTracciabilita = 1; d.IdRicetta = 1; d.IDEtichetta = 1; d.IdNutrizionali = 1; d.Lotto = "Z";
             d.TipoLotto = 0; d.TipoBCR = 0; d.Glassatura = 1; d.GlassaturaTipo = 0; d.NumeroANI = 1;
         },
         {2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         "NumeroANI",
         1},
    };
    for (const CasoMaschera& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case needs its own untouched row 5, since marks left by the previous case would be
        // carried into the next save.
        qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(tabella()));
        inserisciPlu(5, c.riga);
        bool nuovo = true;
        qz::CARICA_PLU(5, nuovo);
        c.cambia(DatiPlu);
        qz::SALVA_PLU(nuovo);
        EXPECT_EQ(colonna(5, "CampiModificati").toString(), maschera(c.segnati));
        EXPECT_EQ(colonna(5, "FlgVariato").toInt(), 1);
        EXPECT_EQ(colonna(5, c.colonna), c.atteso);
        // One row after the save shows that it updated article 5 and did not add a second one.
        EXPECT_EQ(righe(), 1);
    }
}

// A change saved earlier and not yet sent keeps its marks through a later
// save ("Invia PLU variati" sends only marked fields); once sent (flag 0)
// or with a mask that is no mask, a save marks only its own changes.
TEST_F(RecordPlu, ALaterSaveKeepsTheMarksOfAnEarlierUnsentChange)
{
    inserisciPlu(5);
    bool nuovo = true;
    qz::CARICA_PLU(5, nuovo);
    DatiPlu.Descrizione1 = "PERE";
    qz::SALVA_PLU(nuovo);
    EXPECT_EQ(colonna(5, "CampiModificati").toString(), maschera({1}));
    qz::CARICA_PLU(5, nuovo);
    DatiPlu.Prezzo = 3;
    qz::SALVA_PLU(nuovo);
    EXPECT_EQ(colonna(5, "CampiModificati").toString(), maschera({1, 5}));

    // Each case stores a flag and a mask, then changes only TestoGenerico, field 11. With flag 1
    // and marks 1, 3, 5, 19, 20 the result also has 11. With flag 0 or NULL, or a mask that is
    // NULL, 29 characters long or holds an x, the old marks are dropped and 11 stands alone.
    const struct {
        const char* nome;
        QVariant flag;
        QVariant prima;
        QString dopo;
    } casi[] = {
        {"quick price change pending", 1, maschera({1, 3, 5, 19, 20}), maschera({1, 3, 5, 11, 19, 20})},
        {"sent", 0, maschera({1, 3, 5}), maschera({11})},
        {"flag null", QVariant(), maschera({1}), maschera({11})},
        {"mask too short", 1, QString(29, u'1'), maschera({11})},
        {"mask not of bits", 1, QString(29, u'0') + u'x', maschera({11})},
        {"mask null", 1, QVariant(), maschera({11})},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(tabella()));
        inserisciPlu(5, {{"FlgVariato", k.flag}, {"CampiModificati", k.prima}});
        qz::CARICA_PLU(5, nuovo);
        DatiPlu.TestoGenerico = "ALTRO";
        qz::SALVA_PLU(nuovo);
        EXPECT_EQ(colonna(5, "CampiModificati").toString(), k.dopo);
        EXPECT_EQ(colonna(5, "FlgVariato").toInt(), 1);
    }
}

TEST_F(RecordPlu, TheSaveFindsItsRowWhereverTheSharedCursorStands)
{
    inserisciPlu(5);
    inserisciPlu(9);
    bool nuovo = true;
    qz::CARICA_PLU(5, nuovo);
    qz::Archivio.PLU->seek(9);  // another window moved the cursor
    DatiPlu.Prezzo = 4;
    // The save has to look up code 5 from the record. Writing at the cursor would put the price 4
    // on article 9.
    qz::SALVA_PLU(nuovo);
    EXPECT_DOUBLE_EQ(colonna(5, "Prezzo").toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(colonna(9, "Prezzo").toDouble(), 1.5);
}

TEST_F(RecordPlu, ARefusedSaveThrowsAndLeavesTheTableAsItWas)
{
    inserisciPlu(11);
    // A copy given a code that already has a row.
    bool nuovo = false;
    qz::CARICA_PLU(11, nuovo);
    DatiPlu.Prezzo = 9;
    // The load found row 11, yet the save is told the article is new, so it tries to add a second
    // row with the same code and throws.
    EXPECT_THROW(qz::SALVA_PLU(true), qz::db::Error);
    EXPECT_DOUBLE_EQ(colonna(11, "Prezzo").toDouble(), 1.5);
    // The failed save must also leave edit mode, because the PLU cursor is shared with other
    // windows.
    EXPECT_FALSE(qz::Archivio.PLU->editing());
    EXPECT_EQ(DatiPlu.Prezzo, 9.0f) << "the record keeps the article";

    // An article whose row another window deleted.
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(tabella()));
    // Without its row, an update throws and does not quietly add the article again.
    EXPECT_THROW(qz::SALVA_PLU(false), qz::db::Error);
    EXPECT_EQ(righe(), 0);
}

TEST_F(RecordPlu, DeleteClearAndFreeCode)
{
    inserisciPlu(5);
    // Code 6 has no row: the delete does nothing, raises no error and spares article 5.
    DatiPlu.Cod = 6;
    qz::ELIMINA_PLU();
    EXPECT_EQ(righe(), 1);
    DatiPlu.Cod = 5;
    qz::ELIMINA_PLU();
    EXPECT_EQ(righe(), 0);
    EXPECT_EQ(DatiPlu.Cod, 5);

    DatiPlu.FlgPrezzo = 1;
    DatiPlu.Descrizione1 = "X";
    DatiPlu.Sconto = 3;
    // Clearing sets FlgPrezzo to 0, unlike loading a new code, which sets it to 1.
    qz::AZZERA_DATIPLU();
    EXPECT_EQ(DatiPlu.Cod, 0);
    EXPECT_EQ(DatiPlu.FlgPrezzo, 0);
    EXPECT_EQ(DatiPlu.Sconto, 0.0f);
    EXPECT_TRUE(DatiPlu.Descrizione1.isEmpty());

    for (int c : {5, 6, 8})
        inserisciPlu(c);
    int attese = 0;
    // From 5 the search passes the taken codes 5 and 6 and stops at 7. The callback runs once for
    // each code passed, hence 2.
    EXPECT_EQ(qz::TROVA_CODICE_PLU(5, [&] { ++attese; }), 7);
    EXPECT_EQ(attese, 2);
    // A free starting code is returned as it is, and an empty callback is accepted.
    EXPECT_EQ(qz::TROVA_CODICE_PLU(1, {}), 1);
    {
        qz::db::Transaction t(*qz::Archivio.DB);
        // Fills 1995 to 3000, which is 1006 rows. With no free code left in its range the search
        // returns 0, so callers must treat 0 as "none found".
        for (int c = 1995; c <= 3000; ++c)
            qz::Archivio.DB->execute(QStringLiteral("INSERT INTO %1 (Cod) VALUES (?)").arg(tabella()), {c});
        t.commit();
    }
    EXPECT_EQ(qz::TROVA_CODICE_PLU(1995, {}), 0);
    EXPECT_EQ(qz::TROVA_CODICE_PLU(1990, {}), 1990);
    EXPECT_EQ(qz::CONTA_RIGHE_PLU(), 3 + 1006);
}

TEST_F(RecordPlu, TheListReadsEveryRowInCodeOrderAndEmptyColumnsAsZero)
{
    // Rows go in as 9, 3, 5, so the order 3, 5, 9 checked below must come from the reading.
    inserisciPlu(9, {{"Descrizione1", QStringLiteral("PERE")},
                     {"Prezzo", 2.25},
                     {"IDEtichetta", 4},
                     {"FormatoBCR", QStringLiteral("2100000")},
                     {"NumTasto", 33}});
    inserisciPlu(3);
    inserisciPlu(5, {{"Descrizione1", QVariant()}, {"Prezzo", QVariant()}, {"FormatoBCR", QVariant()},
                     {"NumTasto", QVariant()}});
    const QList<qz::RigaListaPlu> righe = qz::LEGGI_LISTA_PLU();
    // ASSERT rather than EXPECT: the lines below index three entries and must not run on a shorter
    // list.
    ASSERT_EQ(righe.size(), 3);
    EXPECT_EQ(righe[0].cod, 3);
    EXPECT_EQ(righe[0].nome, "MELE GOLDEN");
    EXPECT_EQ(righe[0].prezzo, 1.5f);
    EXPECT_EQ(righe[0].eti, 3.0);
    EXPECT_EQ(righe[0].barcode, "2000000");
    EXPECT_EQ(righe[0].tasto, 12);
    EXPECT_EQ(righe[1].cod, 5);
    EXPECT_EQ(righe[1].nome, "");
    EXPECT_EQ(righe[1].prezzo, 0.0f);
    EXPECT_EQ(righe[1].barcode, "");
    EXPECT_EQ(righe[1].tasto, 0);
    EXPECT_EQ(righe[2].cod, 9);
    EXPECT_EQ(righe[2].nome, "PERE");
    EXPECT_EQ(righe[2].prezzo, 2.25f);
    EXPECT_EQ(righe[2].eti, 4.0);
    EXPECT_EQ(righe[2].barcode, "2100000");
    EXPECT_EQ(righe[2].tasto, 33);
}

TEST(TestoPlu, DescriptionsAreStoredWithinTwentySixCharacters)
{
    // Empty text becomes one space, outer spaces are kept, 26 characters pass whole and the 27th
    // is cut.
    const std::pair<QString, QString> casi[] = {
        {"", " "}, {" A ", " A "}, {QString(26, u'B'), QString(26, u'B')}, {QString(27, u'C'), QString(26, u'C')}};
    for (const auto& c : casi)
        EXPECT_EQ(qz::NORMALIZZA_TESTO(c.first), c.second) << c.first.toStdString();
}

TEST(StampaPlu, LinesAndHeaderKeepTheirColumns)
{
    // Widths are 10 for the code, 30 for the name, 10 for the price, 10 for the label format, 2
    // blanks, 15 for the barcode and 5 for the key: 82 in all.
    const QString riga = qz::RIGA_STAMPA_PLU("7", "MELE", "1,50", "03", "2000000", "12");
    EXPECT_EQ(riga, QStringLiteral("7") + QString(9, u' ') + "MELE" + QString(26, u' ') + QString(6, u' ') + "1,50" +
                        QString(8, u' ') + "03" + "  " + "2000000" + QString(8, u' ') + "   12");
    EXPECT_EQ(riga.size(), 82);
    // Overlong values lose different ends. Name and barcode are cut on the right, while price and
    // key, aligned right, lose their leading digits: "12345678,50" prints as "2345678,50" and
    // "123456" as "23456". The format "3" is padded to "03".
    const QString lunga = qz::RIGA_STAMPA_PLU("1999", QString(35, u'N'), "12345678,50", "3", QString(20, u'9'), "123456");
    EXPECT_EQ(lunga.mid(10, 30), QString(30, u'N'));
    EXPECT_EQ(lunga.mid(40, 10), "2345678,50");
    EXPECT_EQ(lunga.mid(50, 10), QString(8, u' ') + "03");
    EXPECT_EQ(lunga.mid(62, 15), QString(15, u'9'));
    EXPECT_EQ(lunga.mid(77), "23456");
    EXPECT_EQ(qz::INTESTAZIONE_STAMPA_PLU(),
              QStringLiteral("CODICE    NOME                          PREZZO       N. F.TO  BARCODE           TASTO     "));
}

} // namespace
