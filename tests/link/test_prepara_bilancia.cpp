// Scale settings, picture rows, operator names and tares.
#include <gtest/gtest.h>

#include <QFile>

#include "database.h"
#include "helper_archivio.h"
#include "link.h"
#include "prepara.h"
#include "state.h"

using namespace qz;

namespace {

// Built from a count and a character, so a zero gives one zero byte and not an empty array.
QByteArray b(int v) { return QByteArray(1, static_cast<char>(v)); }
// Pads but does not cut: a text longer than n comes back whole, so callers shorten it with left()
// first. "OP.1" with n = 10 gets six zeros.
QByteArray zeri(const QByteArray& t, int n) { return t + QByteArray(n - t.size(), '\0'); }

class PreparaBilancia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs on an
        // archive that did not open.
        ASSERT_TRUE(a.ok());
        // Scale 1 as a new database has it, with a few texts made telling.
        a.aggiorna("BILANCE", "ID", 1, {
            {"TestiFissi03", "Categoria merceologica"},   // 22 characters: cut to 16
            {"TestiFissi05", "  ABC  "},                  // trimmed
            {"TestiFissi21", QString(30, u'H')},          // cut to 26
            {"TestiFissi22", "Via Roma 1"},
            {"TestiFissi23", "Milano"},
            {"Allinea22", 2}, {"FlgBold22", 1}, {"Dimensioni22", 3},
        });
        a.aggiorna("BANCHI", "IdBanco", 1, {{"NomeOP03", "MARIO"}, {"NomeOP08", "ANNA BELLA"}});
        // The length is given because the third byte is zero: without it the array would end after
        // "BM".
        a.cartella.write("foto.bmp", QByteArray("BM\x00\x01\x02picture", 12));
        SALVA_IMMAGINE_DB(1, a.cartella.file("foto.bmp"), true);
    }

    // The 49 rows of scale 1, written out from its stored values.
    QList<QByteArray> attese() const
    {
        QList<QByteArray> r;
        r << b(20) + b(3) + "W0" + "5" + "0" + "4" + QByteArray(2, '\0') + "\r\n";
        // Ten heading rows for the texts from TestiFissi21 on: row 0 is the 30 H's cut to 26, and
        // an unused row is one blank followed by 25 zeros.
        const QByteArray testata[10] = {QByteArray(30, 'H'), "Via Roma 1", "Milano", "Bilance Elettroniche",
                                        "Grazie per la preferenza", " ", " ", " ", " ", " "};
        for (int i = 0; i < 10; ++i) {
            // The attributes follow the text's number less 21. Row 1 is text 22, whose alignment
            // 2, bold 1 and size 3 give "213".
            const QByteArray attr = i == 0 ? "104" : i == 1 ? "213" : "101";
            r << b(20) + b(2) + "W0" + QByteArray::number(i) + attr + zeri(testata[i].left(26), 26) + "\r\n";
        }
        const char* corpo[5] = {"02", "01", "01", "01", "02"};
        for (int i = 0; i < 5; ++i)
            r << b(20) + b(4) + "W0" + QByteArray::number(i) + corpo[i] + "\r\n";
        r << b(21) + b(3) + "W00" + "0001110000001000" + "\r\n";
        r << b(21) + b(1) + "W00" + "2CCCCC0TTTTT" + "\r\n";
        const QByteArray fissi[20] = {"LOTTO", "Auricolare", "Categoria merceologica", "Nato in", "ABC", "Allevato",
                                      "Macellato", "Cod. Macello", "Razza", "", "Val. Energetico", "",
                                      "Grassi", "Grassi saturi", "Carboidrati", "Zuccheri", "Proteine",
                                      "Fibre", "Sale", ""};
        // One digit cannot number twenty rows, so the first byte tells the two tens apart: row 12
        // is 17, "2", "W", "Grassi". Row 2 is cut to "Categoria merceo".
        for (int i = 0; i < 20; ++i)
            r << b(i < 10 ? 7 : 17) + QByteArray::number(i % 10) + "W" + zeri(fissi[i].left(16), 16) + "\r\n";
        // 11 + 5 + 2 + 20 rows come before, so the picture group starts at row 38.
        r << "p" << MARCA_LOGO(1) << "r";
        // Rows count from 0 and names from 1: NomeOP03 is in row 2, as "MARIO" and five zeros.
        const QByteArray nomi[8] = {"OP.1", "OP.2", "MARIO", "OP.4", "OP.5", "OP.6", "OP.7", "ANNA BELLA"};
        for (int i = 0; i < 8; ++i)
            r << b(21) + b(2) + "W0" + QByteArray::number(i) + zeri(nomi[i], 10) + "\r\n";
        return r;
    }

    // Returns the whole queue, not just what was added, so comparing it also shows that rows of an
    // earlier request are gone.
    QList<QByteArray> prepara(int16_t tipo, int16_t id = 1)
    {
        const bool fermo = false;
        PREPARA_RICHIESTA(tipo, 0, id, 1, fermo);
        return a.coda();
    }

    qztest::ArchivioProva a;
};

} // namespace

TEST_F(PreparaBilancia, WholeSettingsAreTheFortyNineRows)
{
    const QList<QByteArray> tutte = attese();
    ASSERT_EQ(tutte.size(), 49);
    const QList<QByteArray> coda = prepara(TIPO_DATI_BILANCIA);
    // Both sizes are asserted before the loop, which indexes the two lists up to 48.
    ASSERT_EQ(coda.size(), 49);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(coda[i], tutte[i]) << "row " << i;
    // The picture of the scale being sent to is on disk for the upload.
    QFile f(FILE_LOGO_BILANCIA(1));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("BM\x00\x01\x02picture", 12));
    // The send loop relies on this test to recognise the three rows and upload the picture in
    // their place.
    EXPECT_TRUE(E_GRUPPO_LOGO(coda[38], coda[39], coda[40]));
}

TEST_F(PreparaBilancia, EachKindQueuesItsOwnPart)
{
    const QList<QByteArray> tutte = attese();
    // Each kind is a slice of the full list, from row da for quante rows. The slices adjoin, from
    // 0 + 11 up to 41 + 8 = 49; tares have no part in it and here leave the queue empty.
    struct Caso { int16_t tipo; int da; int quante; };
    const Caso casi[] = {
        {TIPO_INTESTAZIONE, 0, 11}, {TIPO_CORPO, 11, 5},       {TIPO_OPZIONI, 16, 2},
        {TIPO_TESTI_FISSI, 18, 20}, {TIPO_LOGO_BILANCIA, 38, 3}, {TIPO_OPERATORI, 41, 8},
        {TIPO_TARE, 0, 0},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(prepara(c.tipo), tutte.mid(c.da, c.quante)) << c.tipo;
}

TEST_F(PreparaBilancia, MissingScaleOrCounterQueuesNothing)
{
    for (int16_t tipo : {TIPO_DATI_BILANCIA, TIPO_INTESTAZIONE, TIPO_LOGO_BILANCIA, TIPO_OPERATORI, TIPO_TARE})
        EXPECT_TRUE(prepara(tipo, 9).isEmpty()) << tipo;

    // A scale whose counter is missing: settings without operator names.
    a.aggiorna("BILANCE", "ID", 1, {{"NBanco", 7}});
    // The eight operator rows are missing from the 49.
    EXPECT_EQ(prepara(TIPO_DATI_BILANCIA).size(), 41);
    // With a row already waiting, the check shows that PREPARA_OPERATORI empties the queue even
    // when it finds no counter to take names from.
    ACCODA_MESSTX("resto");
    PREPARA_OPERATORI(1, 0);
    EXPECT_TRUE(a.coda().isEmpty());

    // A scale without a stored picture still gets its three rows, and no
    // stale file of an earlier run is left to be uploaded.
    a.aggiorna("BILANCE", "ID", 1, {{"NBanco", 1}});
    prepara(TIPO_LOGO_BILANCIA);
    // The file must exist at this point, or its absence at the end would not prove that the second
    // run removed it.
    ASSERT_TRUE(QFile::exists(FILE_LOGO_BILANCIA(1)));
    CANCELLA_IMMAGINE_DB(1, true);
    EXPECT_EQ(prepara(TIPO_LOGO_BILANCIA).size(), 3);
    EXPECT_FALSE(QFile::exists(FILE_LOGO_BILANCIA(1)));
}
