// Recipe cells to and from their row: the field layout the transmit and
// reception windows share, the attribute characters, the repairs at load
// and at save.
#include <gtest/gtest.h>

#include "db.h"
#include "helper_archivio.h"
#include "prepara.h"
#include "protocollo.h"
#include "ricetta.h"
#include "state.h"

using namespace qz::ricette;

namespace {

QString tabella() { return QStringLiteral("RICETTE_") + qz::suffissoBanco(qz::StatoProgramma.BANCO); }

// Reads one column straight from the table, without caricaRicetta, so that a save is checked apart
// from the load. Only the id is bound; the column name is pasted into the SQL and must be a plain
// column name. A code without a row gives a null value.
QVariant campo(int id, const QString& col)
{
    return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdRicetta = ?").arg(col, tabella()), {id});
}

// Fills from cell 1 and puts the blank that follows a text after it. Later cells and the
// attributes stay as they are, so the recipe must be cleared first, and the text may have at most
// 999 characters to leave room for the blank in cell 1000.
void scrivi(RicettaT& r, const QString& testo)
{
    int c = 1;
    for (QChar ch : testo)
        r.Celle[c++].Carattere = ch;
    r.Celle[c].Carattere = QLatin1Char(' ');
}

} // namespace

TEST(Ricetta, PulisciLasciaUnBiancoInCellaUno)
{
    RicettaT r;
    r.IdRicetta = 9;
    r.Celle[5].Carattere = QLatin1Char('X');
    r.Celle[5].Grassetto = true;
    puliscicelle(r);
    EXPECT_EQ(r.IdRicetta, 0);
    EXPECT_EQ(r.Descrizione, QStringLiteral(" "));
    EXPECT_EQ(r.Cursore, 1);
    EXPECT_EQ(r.Celle[1].Carattere, QLatin1Char(' '));
    // Cell 0 is checked too, although the text begins at 1, and cell 5 shows that both the
    // character and its attribute are wiped.
    for (int i : {0, 2, 5, 1000}) {
        EXPECT_EQ(r.Celle[i].Carattere, kVuoto) << i;
        EXPECT_FALSE(r.Celle[i].Grassetto) << i;
    }
}

TEST(Ricetta, CaratteriDiAttributo)
{
    struct Caso { bool g, i, s; int codice; };
    // Bold gives 1 and its absence gives 4, so a plain cell is 4 and not 0; inverted adds 2 and
    // underlined adds 8. Inverted and underlined without bold is 4 + 2 + 8 = 14, and all three
    // together are 1 + 2 + 8 = 11.
    const Caso casi[] = {{false, false, false, 4}, {false, true, false, 6},  {false, false, true, 12},
                         {false, true, true, 14},  {true, false, false, 1},  {true, true, false, 3},
                         {true, false, true, 9},   {true, true, true, 11}};
    for (const Caso& c : casi) {
        Cella cella;
        cella.Grassetto = c.g;
        cella.Invertito = c.i;
        cella.Sottolineato = c.s;
        EXPECT_EQ(codiceAttributo(cella), c.codice);
        Cella letta;
        applicaAttributo(letta, c.codice);
        EXPECT_EQ(letta.Grassetto, c.g);
        EXPECT_EQ(letta.Invertito, c.i);
        EXPECT_EQ(letta.Sottolineato, c.s);
    }
    // Only bits 0, 1 and 3 count.
    struct Lettura { int codice; bool g, i, s; };
    // The digit '0' is 48, which has none of the three bits, so it reads as plain. 7 is 1 + 2 + 4:
    // bold and inverted, with the 4 ignored even though bold is set. 13 is 1 + 4 + 8: bold and
    // underlined.
    const Lettura letture[] = {{'0', false, false, false}, {0, false, false, false}, {7, true, true, false},
                               {13, true, false, true}};
    for (const Lettura& l : letture) {
        Cella c;
        applicaAttributo(c, l.codice);
        EXPECT_EQ(c.Grassetto, l.g) << l.codice;
        EXPECT_EQ(c.Invertito, l.i) << l.codice;
        EXPECT_EQ(c.Sottolineato, l.s) << l.codice;
    }
}

TEST(Ricetta, NuovaRicettaPaneSalvataCampoPerCampo)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    RicettaT r;
    puliscicelle(r);
    r.IdRicetta = 12;
    r.Descrizione = QStringLiteral("Pane casereccio");
    scrivi(r, QStringLiteral("PANE"));
    // For a new recipe the flag is true and the last argument 0; when a loaded one is saved, the
    // flag is false and the argument is the code it was loaded under.
    salvaRicetta(r, true, 0);

    // A field holds 50 cells: the four letters, the blank, the line break that the save adds after
    // the text (31), then 44 empty cells stored as character 3. Fields 1 to 19 thus cover cells 1
    // to 950, and field 20 carries just a blank.
    EXPECT_EQ(campo(12, "RigoV1").toString(),
              QStringLiteral("PANE ") + QChar(31) + QString(44, QChar(3)));
    EXPECT_EQ(campo(12, "RigoP1").toString(), QString(50, QChar(4)));
    for (int n = 2; n <= 19; ++n) {
        EXPECT_EQ(campo(12, QStringLiteral("RigoP%1").arg(n)).toString(), QString(50, QChar(4))) << n;
        EXPECT_EQ(campo(12, QStringLiteral("RigoV%1").arg(n)).toString(), QString(50, QChar(3))) << n;
    }
    EXPECT_EQ(campo(12, "RigoP20").toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(12, "RigoV20").toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(12, "CampiModificati").toString(), QString(30, u'1'));
    EXPECT_EQ(campo(12, "FlgDurva").toInt(), 0);
    EXPECT_EQ(campo(12, "Descrizione").toString(), QStringLiteral("Pane casereccio"));
    EXPECT_EQ(contaRicette(), 1);

    RicettaT letta;
    puliscicelle(letta);
    ASSERT_TRUE(caricaRicetta(letta, 12));
    EXPECT_EQ(letta.IdRicetta, 12);
    EXPECT_EQ(letta.Celle[1].Carattere, QLatin1Char('P'));
    EXPECT_EQ(letta.Celle[6].Carattere, kAcapo);
    EXPECT_EQ(letta.Celle[7].Carattere, kVuoto);
}

TEST(Ricetta, AttributiEDescrizioneTornanoUguali)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    RicettaT r;
    puliscicelle(r);
    r.IdRicetta = 3;
    r.TipoFNT = 2;
    r.Descrizione = QString(45, u'D');
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, "\x1fC" would be a single escape and not a line break and a C.
    scrivi(r, QStringLiteral("AB\x1f" "C"));
    r.Celle[1].Grassetto = true;
    r.Celle[2].Invertito = true;
    r.Celle[4].Sottolineato = true;
    r.Celle[4].Invertito = true;
    salvaRicetta(r, true, 0);
    EXPECT_EQ(r.Descrizione, QString(40, u'D')); // the buffer is cut too
    EXPECT_EQ(campo(3, "Descrizione").toString(), QString(40, u'D'));

    RicettaT l;
    ASSERT_TRUE(caricaRicetta(l, 3));
    EXPECT_EQ(l.TipoFNT, 2);
    EXPECT_TRUE(l.Celle[1].Grassetto);
    EXPECT_TRUE(l.Celle[2].Invertito);
    EXPECT_FALSE(l.Celle[2].Grassetto);
    EXPECT_TRUE(l.Celle[4].Sottolineato && l.Celle[4].Invertito);
    EXPECT_EQ(l.Celle[3].Carattere, kAcapo);
}

TEST(Ricetta, RigaDellaRicezioneDaVentiseiCaratteri)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    QVariantMap v{{"IdRicetta", 5}, {"Descrizione", QVariant()}, {"TipoFNT", 1}, {"FlgDurva", 0}};
    // These fields are 26 characters long, not the 50 that the save writes. The load must cope
    // with both: cells 1 to 26 get character 3 and cells 27 to 50 get nothing, and all of them
    // have to come out empty and plain.
    for (int n = 1; n <= 19; ++n) {
        v.insert(QStringLiteral("RigoP%1").arg(n), QString(26, QChar(4)));
        v.insert(QStringLiteral("RigoV%1").arg(n), QString(26, QChar(3)));
    }
    v.insert("RigoP20", QString(26, QChar(4)));
    v.insert("RigoV20", QString(26, QChar(3)));
    a.inserisci(tabella(), v);

    RicettaT r;
    puliscicelle(r);
    ASSERT_TRUE(caricaRicetta(r, 5));
    EXPECT_EQ(r.Descrizione, QStringLiteral(" "));
    for (int c = 1; c <= 50; ++c) {
        EXPECT_EQ(r.Celle[c].Carattere, kVuoto) << c;
        EXPECT_FALSE(r.Celle[c].Grassetto || r.Celle[c].Invertito || r.Celle[c].Sottolineato) << c;
    }
    // Field 20 of more than one character is repaired at load.
    EXPECT_EQ(campo(5, "RigoP20").toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(5, "RigoV20").toString(), QStringLiteral(" "));
}

TEST(Ricetta, CampoVentiDiUnCarattereNonRiscritto)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    // One character is the length field 20 should have, so the load leaves it alone whatever the
    // character is; only a longer value is rewritten in the row.
    QVariantMap v{{"IdRicetta", 6}, {"TipoFNT", 0}, {"FlgDurva", 0}, {"RigoP20", "X"}, {"RigoV20", "Y"}};
    a.inserisci(tabella(), v);
    RicettaT r;
    ASSERT_TRUE(caricaRicetta(r, 6)); // fields without value read as empty cells
    EXPECT_EQ(campo(6, "RigoP20").toString(), QStringLiteral("X"));
    EXPECT_EQ(campo(6, "RigoV20").toString(), QStringLiteral("Y"));
    EXPECT_EQ(r.Celle[1].Carattere, kVuoto);
}

TEST(Ricetta, PulizieAlSalvataggio)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    struct Caso {
        const char* nome;
        int ultima;        // last cell of the text
        bool acapoInUno;
        int cellaAcapo;    // where the final line break lands (0: none stored)
    };
    // The break goes in the cell after the text, and the row keeps 950 cells. Text up to 949 puts
    // it in 950, the last one stored; text up to 960 puts it in 961, which is lost. With all 1000
    // cells full there is no cell after the text, so the break replaces the last character.
    const Caso casi[] = {{"corta", 10, false, 11}, {"cella 1 a capo", 10, true, 11},
                         {"fino a 950", 949, false, 950}, {"oltre 950", 960, false, 0},
                         {"fino a 1000", 1000, false, 0}};
    int id = 100;
    for (const Caso& c : casi) {
        RicettaT r;
        puliscicelle(r);
        r.IdRicetta = static_cast<int16_t>(++id);
        for (int i = 1; i <= c.ultima; ++i)
            r.Celle[i].Carattere = QLatin1Char('a' + i % 26);
        // The guard keeps the end mark from being written to cell 1001 in the case that fills the
        // grid.
        if (c.ultima < kCelle)
            r.Celle[c.ultima + 1].Carattere = kVuoto;
        if (c.acapoInUno)
            r.Celle[1].Carattere = kAcapo;
        salvaRicetta(r, true, 0);
        if (c.ultima == kCelle) {
            EXPECT_EQ(r.Celle[kCelle].Carattere, kAcapo) << c.nome; // replaced in the buffer
        }
        RicettaT l;
        ASSERT_TRUE(caricaRicetta(l, id)) << c.nome;
        if (c.acapoInUno) {
            // A break in cell 1 is turned into a blank by the save, while the final break still
            // lands in cell 11.
            EXPECT_EQ(l.Celle[1].Carattere, QLatin1Char(' ')) << c.nome;
        }
        if (c.cellaAcapo > 0) {
            EXPECT_EQ(l.Celle[c.cellaAcapo].Carattere, kAcapo) << c.nome;
        } else {
            EXPECT_NE(l.Celle[950].Carattere, kAcapo) << c.nome;
            EXPECT_NE(l.Celle[950].Carattere, kVuoto) << c.nome;
        }
        for (int i = 951; i <= kCelle; ++i)
            ASSERT_EQ(l.Celle[i].Carattere, kVuoto) << c.nome << i;
    }
}

TEST(Ricetta, RinumeroECodiceDoppio)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    for (int id : {12, 15}) {
        RicettaT r;
        puliscicelle(r);
        r.IdRicetta = static_cast<int16_t>(id);
        // Each recipe has its own code as text, so the first two characters of RigoV1 tell later
        // which recipe a row really holds.
        scrivi(r, QString::number(id));
        salvaRicetta(r, true, 0);
    }
    RicettaT r;
    ASSERT_TRUE(caricaRicetta(r, 12));
    // The buffer came from row 12 and now claims code 15, which is taken. The save has to end in
    // the duplicate error and leave both rows as they were.
    r.IdRicetta = 15;
    try {
        salvaRicetta(r, false, 12);
        FAIL() << "a duplicate code must fail";
    } catch (const qz::db::Error& e) {
        EXPECT_EQ(e.numero(), qz::db::ErrDuplicate);
    }
    // Nothing of the failed save is stored: 12 is whole, 15 untouched.
    EXPECT_EQ(campo(12, "RigoV1").toString().left(2), QStringLiteral("12"));
    EXPECT_EQ(campo(15, "RigoV1").toString().left(2), QStringLiteral("15"));

    // The same buffer is saved again after the failure, this time with a free code. The row moves
    // from 12 to 16 with its text, and no row stays behind under 12.
    r.IdRicetta = 16;
    salvaRicetta(r, false, 12);
    EXPECT_TRUE(campo(12, "IdRicetta").isNull());
    EXPECT_EQ(campo(16, "RigoV1").toString().left(2), QStringLiteral("12"));

    // The save finds its row by the loaded code, wherever the cursor stands.
    RicettaT s;
    ASSERT_TRUE(caricaRicetta(s, 15));
    // Moves the shared recordset off the loaded row on purpose. If the save wrote to the current
    // row, the description of the wrong recipe could change; the check on 16 would show it.
    qz::Archivio.RICETTE->moveFirst();
    s.Descrizione = QStringLiteral("Nuova");
    salvaRicetta(s, false, 15);
    EXPECT_EQ(campo(15, "Descrizione").toString(), QStringLiteral("Nuova"));
    EXPECT_EQ(campo(16, "Descrizione").toString(), QStringLiteral(" "));
    eliminaRicetta(16);
    // Deleting a code that has no row must do nothing: of 15 and 16 only 15 is left.
    eliminaRicetta(77);
    EXPECT_EQ(contaRicette(), 1);
}

// What the editor stores is what the transmit builder sends: the stored
// fields joined and cut to 36 lines of 26 bytes, attributes and characters
// cell by cell in Windows-1252, across the boundary of two fields.
TEST(Ricetta, SalvataComeLaInviaLaTrasmissione)
{
    using namespace qz::protocollo;
    using qz::MESS_RICETTE_ATTRIBUTI;
    using qz::MESS_RICETTE_TESTO;
    using qz::OP_CANCELLA;
    using qz::OP_SCRIVI;
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    RicettaT r;
    puliscicelle(r);
    r.IdRicetta = 7;
    r.TipoFNT = 2;
    // cells 1..49 "x", 50 degree sign bold, 51 euro inverted and underlined,
    // 52 a line break, 53 "Z", 54 the blank after the text.
    scrivi(r, QString(49, u'x') + QChar(0xB0) + QChar(0x20AC) + kAcapo + QStringLiteral("Z"));
    r.Celle[50].Grassetto = true;
    r.Celle[51].Invertito = true;
    r.Celle[51].Sottolineato = true;
    salvaRicetta(r, true, 0);

    // 36 lines of 26 make 936 cells, so the last 14 of the 950 stored ones are not sent. The first
    // 49 are plain (4), cell 50 is bold (1), cell 51 is 4 + 2 + 8 = 0x0E, and the rest is filled
    // with 4.
    QByteArray attributi(49, '\x04');
    attributi += '\x01';
    attributi += '\x0E';
    attributi += QByteArray(936 - attributi.size(), '\x04');
    QByteArray testo(49, 'x');
    // The six bytes are cells 50 to 55: degree sign, euro (0x80 in Windows-1252), typed break, Z,
    // blank, and the break added by the save. After these 55 bytes, 881 of character 3 fill up the
    // 936.
    testo += QByteArray("\xB0\x80\x1FZ \x1F", 6);
    testo += QByteArray(936 - testo.size(), '\x03');

    QList<QByteArray> attese;
    for (int k = 0; k < 36; ++k)
        attese << frameRecord(MESS_RICETTE_ATTRIBUTI, static_cast<uint8_t>(carattereRiga(k)), 7, OP_CANCELLA);
    attese << frameRecord(MESS_RICETTE_TESTO, 'd', 7, OP_SCRIVI, unByte(3));
    for (int k = 0; k < 36; ++k)
        attese << frameRecord(MESS_RICETTE_ATTRIBUTI, static_cast<uint8_t>(carattereRiga(k)), 7, OP_SCRIVI,
                              attributi.mid(26 * k, 26));
    for (int k = 0; k < 36; ++k)
        attese << frameRecord(MESS_RICETTE_TESTO, static_cast<uint8_t>(carattereRiga(k)), 7, OP_SCRIVI,
                              testo.mid(26 * k, 26));

    const bool stop = false;
    qz::PREPARA_RICETTE(7, stop);
    // The whole queue is compared, so order and number count as well: 36 deletions, the 'd'
    // record, 36 attribute lines and 36 text lines, 109 frames in all.
    EXPECT_EQ(a.coda(), attese);

    // Loaded back, the cells are the ones sent.
    RicettaT letta;
    puliscicelle(letta);
    ASSERT_TRUE(caricaRicetta(letta, 7));
    EXPECT_EQ(letta.Celle[50].Carattere, QChar(0xB0));
    EXPECT_TRUE(letta.Celle[50].Grassetto);
    EXPECT_EQ(letta.Celle[51].Carattere, QChar(0x20AC));
    EXPECT_TRUE(letta.Celle[51].Invertito && letta.Celle[51].Sottolineato && !letta.Celle[51].Grassetto);
    // The break in cell 55 was never typed: it comes from the save, and the empty cell after it
    // marks the end of the text.
    EXPECT_EQ(letta.Celle[55].Carattere, kAcapo);
    EXPECT_EQ(letta.Celle[56].Carattere, kVuoto);
}
