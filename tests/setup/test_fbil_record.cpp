// The scale record on a real database: new-scale defaults and the empty
// state, loading a row, saving with the shared fixed texts copied into every
// other scale, counter slots, the duplicate-address check and the first
// free number.
#include "test_fbil_comune.h"

#include <QFile>

#include "log.h"
#include "paths.h"

using namespace fbiltest;
using qz::SchedaBilancia;

namespace {

// The fixture of the record tests. They rely on its base already holding scale 1 and counter 1:
// neither is added here, yet both are read, updated or expected in results. Most tests work
// straight on a SchedaBilancia through the load and save functions, without opening the editor
// window.
class Record : public FbilProva {
protected:
    // Decodes the log rows from Latin-1 so they compare with plain strings. The tests look at the
    // last row alone, so whatever was logged while preparing the data does not matter.
    QStringList logTx() const
    {
        QStringList out;
        for (const QByteArray& r : db.righeLogTx())
            out << QString::fromLatin1(r);
        return out;
    }
};

} // namespace

TEST_F(Record, ANewScaleTakesTheDefaults)
{
    // Only the first scale of a database takes the default texts.
    qz::Archivio.DB->execute("DELETE FROM BILANCE");
    // A counter argument of -1 makes a new scale take the current counter of the program state, so
    // the record below must come out with counter 3.
    qz::StatoProgramma.BANCO = 3;
    SchedaBilancia s;
    // Set beforehand to prove that loading resets the flag instead of leaving the previous scale's
    // value.
    s.FlgImmagine = true;
    qz::CARICA_BILANCIA(s, 77, -1);
    EXPECT_TRUE(s.FlgNuova);
    EXPECT_FALSE(s.FlgImmagine);
    const qz::BilanciaCorrenteT& b = s.B;
    // A new record keeps ID 0 although 77 was asked for. Whoever saves it must set the ID first,
    // as the deletion test does with scale 4.
    EXPECT_EQ(b.ID, 0);
    EXPECT_EQ(b.NBanco, 3);
    EXPECT_EQ(b.Modello, 4);
    EXPECT_EQ(s.IP, "192.168.1.100");
    EXPECT_EQ(s.Porta, "1001");
    const QStringList testi = {"LOTTO", "Auricolare", "Categoria", "Nato in", "Eta", "Allevato", "Macellato",
                               "Cod. Macello", "Razza", "", "Val. Energetico", "Grassi", "Grassi saturi",
                               "Carboidrati", "Zuccheri", "Proteine", "Fibre", "Sale", "", "",
                               "ORBELA Srl", qz::INDIRIZZO_COSTRUTTORE, qz::CITTA_COSTRUTTORE,
                               "Bilance Elettroniche", "Grazie per la preferenza", "", "", "", "", ""};
    // The record's arrays count from 1 and the expected list from 0, so text 21 is testi[20].
    // Texts 1 to 20 have alignment 0 and size 0; from 21 on alignment is 1 and size 1, except text
    // 21 with size 4.
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(b.TestiFissi[i], testi[i - 1]) << i;
        EXPECT_EQ(b.Allinea[i], i <= 20 ? 0 : 1) << i;
        EXPECT_EQ(b.FlgBold[i], 0) << i;
        EXPECT_EQ(b.Dimensioni[i], i <= 20 ? 0 : (i == 21 ? 4 : 1)) << i;
    }
    const int corpo[5] = {2, 1, 1, 1, 2};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(b.CorpoBold[i], 0);
        EXPECT_EQ(b.CorpoDimensioni[i], corpo[i - 1]);
    }
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(b.FlagBil[i], (i == 4 || i == 5 || i == 6 || i == 13) ? 1 : 0) << i;
    EXPECT_EQ(b.Barcode, "2CCCCC0TTTTT");
    EXPECT_EQ(b.NumLineeInt, 6);
    EXPECT_EQ(b.NumLineeCima, 5);
    EXPECT_EQ(b.NumeroMaxOP, 4);

    // Any counter but -1 is taken as it is, 0 included.
    for (int banco : {0, 5}) {
        qz::CARICA_BILANCIA(s, 77, static_cast<int16_t>(banco));
        EXPECT_EQ(s.B.NBanco, banco);
    }
}

TEST_F(Record, ANewScaleStartsFromTheTextsOfTheLowestNumberedScale)
{
    aggiungiBanco(2);
    QVariantMap testi;
    // Each column gets its own pattern, so that a swapped column or a shifted index shows up. For
    // i = 7 the text is "TESTO 7", the alignment 7 % 3 = 1 and the size 7 % 5 = 2.
    for (int i = 1; i <= 30; ++i) {
        testi.insert("TestiFissi" + nn(i), QStringLiteral("TESTO %1").arg(i));
        testi.insert("Allinea" + nn(i), i % 3);
        testi.insert("FlgBold" + nn(i), 1);
        testi.insert("Dimensioni" + nn(i), i % 5);
    }
    // Scale 1 must go, or it would be the lowest number and its texts would be taken instead of
    // those of scale 3.
    qz::Archivio.DB->execute("DELETE FROM BILANCE");
    aggiungiBilancia(3, 2, "10.0.0.3", 1001, 1, testi);
    // Scale 4 belongs to counter 1, the one the new scale asks for, and has another text 21.
    // Getting "TESTO 21" below therefore proves that the lowest number decides, not the shared
    // counter.
    aggiungiBilancia(4, 1, "10.0.0.4", 1001, 1, {{"TestiFissi21", "ALTRA"}});

    SchedaBilancia s;
    qz::CARICA_BILANCIA(s, 9, 1);
    EXPECT_TRUE(s.FlgNuova);
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(s.B.TestiFissi[i], QStringLiteral("TESTO %1").arg(i)) << i;
        EXPECT_EQ(s.B.Allinea[i], i % 3) << i;
        EXPECT_EQ(s.B.FlgBold[i], 1) << i;
        EXPECT_EQ(s.B.Dimensioni[i], i % 5) << i;
    }
    // The rest is a new scale's.
    EXPECT_EQ(s.B.Barcode, "2CCCCC0TTTTT");
    EXPECT_EQ(s.B.NBanco, 1);
    EXPECT_EQ(s.IP, "192.168.1.100");
}

TEST_F(Record, TheEmptyState)
{
    SchedaBilancia s;
    // Loading first fills the record, so the checks below see values really being cleared.
    qz::CARICA_BILANCIA(s, 1, -1);
    qz::SVUOTA_BILANCIA(s);
    EXPECT_EQ(s.B.ID, 0);
    EXPECT_EQ(s.B.NBanco, 0);
    EXPECT_EQ(s.B.Modello, -1);
    EXPECT_EQ(s.B.NumeroMaxOP, 4);
    EXPECT_EQ(s.B.NumLineeInt, 0);
    EXPECT_TRUE(s.B.Barcode.isEmpty());
    // Index 0 is checked too, although the texts in use start at 1.
    for (int i = 0; i <= 30; ++i)
        EXPECT_TRUE(s.B.TestiFissi[i].isEmpty());
    EXPECT_TRUE(s.IP.isEmpty());
    // The empty state is not all blanks and zeros: the port reads "0" while the address is empty,
    // the model is -1 and the operator maximum stays 4.
    EXPECT_EQ(s.Porta, "0");
    EXPECT_FALSE(s.FlgNuova);
    EXPECT_FALSE(s.FlgImmagine);
}

TEST_F(Record, LoadingAStoredScale)
{
    QVariantMap altro{{"Barcode", QVariant()}, {"NumLineeInt", 3}, {"NumLineeCima", 2}, {"NumeroMaxOP", 8},
                      {"CorpoBold03", 1}, {"CorpoDimensioni03", 4}, {"FlagBil16", 1}};
    for (int i = 1; i <= 30; ++i) {
        // The trailing blank must survive the load, which proves that the texts are not trimmed.
        altro.insert("TestiFissi" + nn(i), QStringLiteral("T%1 ").arg(i));
        altro.insert("Allinea" + nn(i), i % 3);
        altro.insert("FlgBold" + nn(i), i % 2);
        altro.insert("Dimensioni" + nn(i), i % 5);
    }
    aggiungiBilancia(12, 2, "10.0.0.12", 4001, 3, altro);
    db.inserisci("IMGBIL", {{"Cod", 12}, {"Pagina", 0}, {"Numero", 0}, {"Secondi", 0}, {"FlgAbilita", 0},
                            {"Img", QByteArray("BM-picture-bytes")}});

    SchedaBilancia s;
    qz::CARICA_BILANCIA(s, 12, -1);
    EXPECT_FALSE(s.FlgNuova);
    EXPECT_TRUE(s.FlgImmagine);
    EXPECT_EQ(s.B.ID, 12);
    // The stored counter wins: -1 selects the current counter for new scales only.
    EXPECT_EQ(s.B.NBanco, 2);
    EXPECT_EQ(s.B.Modello, 3);
    EXPECT_EQ(s.IP, "10.0.0.12");
    EXPECT_EQ(s.Porta, "4001");
    EXPECT_EQ(s.B.Barcode, "2CCCCC0TTTTT");   // a Null template loads as the default
    EXPECT_EQ(s.B.NumLineeInt, 3);
    EXPECT_EQ(s.B.NumLineeCima, 2);
    EXPECT_EQ(s.B.NumeroMaxOP, 8);
    EXPECT_EQ(s.B.CorpoBold[3], 1);
    EXPECT_EQ(s.B.CorpoDimensioni[3], 4);
    EXPECT_EQ(s.B.FlagBil[16], 1);
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(s.B.TestiFissi[i], QStringLiteral("T%1 ").arg(i));
        EXPECT_EQ(s.B.Allinea[i], i % 3);
        EXPECT_EQ(s.B.FlgBold[i], i % 2);
        EXPECT_EQ(s.B.Dimensioni[i], i % 5);
    }
    // The stored picture is in the working file.
    EXPECT_EQ(db.cartella.read("00012LOGO.BMP"), QByteArray("BM-picture-bytes"));
    // The working file's name is the scale number padded to five digits, so 7 gives 00007LOGO.BMP.
    EXPECT_EQ(qz::FILE_IMMAGINE_BILANCIA(7), qz::inProgramFolder("00007LOGO.BMP"));

    // A scale without a stored picture removes an old working file.
    aggiungiBilancia(13, 1, "10.0.0.13");
    db.cartella.write("00013LOGO.BMP", "old");
    qz::CARICA_BILANCIA(s, 13, -1);
    EXPECT_FALSE(s.FlgImmagine);
    EXPECT_FALSE(QFile::exists(db.cartella.file("00013LOGO.BMP")));
}

TEST_F(Record, SavingCopiesTheFixedTextsIntoEveryOtherScale)
{
    aggiungiBanco(2);
    // Scale 5 is on another counter than the scale being saved, so the copy has to cross counters.
    // Its line count of 9 is a value of its own that the copy must leave alone.
    aggiungiBilancia(5, 2, "10.0.0.5", 1001, 1, {{"TestiFissi21", "ALTRA"}, {"NumLineeInt", 9}});
    aggiungiBilancia(6, 1, "10.0.0.6", 1001, 1, {{"Barcode", "XXXX"}});

    SchedaBilancia s;
    qz::CARICA_BILANCIA(s, 6, -1);
    for (int i = 1; i <= 30; ++i) {
        s.B.TestiFissi[i] = QStringLiteral("N%1").arg(i);
        s.B.Allinea[i] = 2;
        s.B.FlgBold[i] = 1;
        s.B.Dimensioni[i] = 3;
    }
    // An emptied text has to overwrite the others as well; a copy that skipped empty values would
    // leave the old text 30 in place.
    s.B.TestiFissi[30].clear();
    s.B.Barcode = "2CCCCC099999";
    s.IP = "10.0.0.66";
    s.Porta = "2002";
    ASSERT_TRUE(qz::SALVA_BILANCIA(s));

    EXPECT_EQ(colonna(6, "IP").toString(), "10.0.0.66");
    EXPECT_EQ(colonna(6, "Porta").toInt(), 2002);
    EXPECT_EQ(colonna(6, "Barcode").toString(), "2CCCCC099999");
    for (int id : {1, 5, 6}) {
        for (int i = 1; i <= 30; ++i) {
            EXPECT_EQ(colonna(id, "TestiFissi" + nn(i)).toString(), i == 30 ? QString() : QStringLiteral("N%1").arg(i))
                << id << " " << i;
            EXPECT_EQ(colonna(id, "Allinea" + nn(i)).toInt(), 2);
            EXPECT_EQ(colonna(id, "FlgBold" + nn(i)).toInt(), 1);
            EXPECT_EQ(colonna(id, "Dimensioni" + nn(i)).toInt(), 3);
        }
    }
    // Only the shared texts reach the other scales.
    EXPECT_EQ(colonna(5, "NumLineeInt").toInt(), 9);
    EXPECT_EQ(colonna(5, "IP").toString(), "10.0.0.5");
    EXPECT_TRUE(db.domande.asked.isEmpty());
}

TEST_F(Record, SavingAScaleDeletedMeanwhileAddsItAgain)
{
    aggiungiBilancia(8, 1, "10.0.0.8");
    SchedaBilancia s;
    qz::CARICA_BILANCIA(s, 8, -1);
    // The record was loaded as a stored scale, so its FlgNuova is false. The save must notice that
    // the row is gone and insert it, rather than update nothing.
    qz::Archivio.DB->execute("DELETE FROM BILANCE WHERE ID = 8");
    ASSERT_TRUE(qz::SALVA_BILANCIA(s));
    EXPECT_EQ(colonna(8, "IP").toString(), "10.0.0.8");
}

TEST_F(Record, AFailedSaveWritesNothingAndSaysWhy)
{
    aggiungiBilancia(9, 1, "10.0.0.9", 1001, 1, {{"TestiFissi21", "PRIMA"}});
    // One way to make a save fail: guasta damages a freshly loaded record just before it is saved.
    struct Caso {
        const char* nome;
        std::function<void(SchedaBilancia&)> guasta;
    };
    const Caso casi[] = {
        // A new scale whose number is taken meanwhile: the duplicate key.
        {"duplicate", [](SchedaBilancia& s) { s.FlgNuova = true; s.B.ID = 9; }},
        // A port the integer column cannot take.
        {"port", [](SchedaBilancia& s) { s.Porta = QStringLiteral("99999999999999999999"); }},
        // A text longer than its column.
        {"text", [](SchedaBilancia& s) { s.IP = QString(25, u'1'); }},
    };
    for (const Caso& c : casi) {
        db.domande.asked.clear();
        SchedaBilancia s;
        qz::CARICA_BILANCIA(s, 9, -1);
        // A marker for partial writes. Text 21 is shared, so a save that stopped halfway could
        // leave "DOPO" in scale 9 or, through the copy, in scale 1.
        s.B.TestiFissi[21] = "DOPO";
        c.guasta(s);
        EXPECT_FALSE(qz::SALVA_BILANCIA(s)) << c.nome;
        ASSERT_EQ(db.domande.asked.size(), 1) << c.nome;
        EXPECT_TRUE(db.domande.asked.first().startsWith("ERRORE!\n")) << c.nome;
        // Nothing of the save reached any row.
        for (int id : {1, 9})
            EXPECT_NE(colonna(id, "TestiFissi21").toString(), "DOPO") << c.nome;
        EXPECT_EQ(colonna(9, "IP").toString(), "10.0.0.9") << c.nome;
        // The table must not stay in edit mode after a failure, since the next load and save work
        // on the same one.
        EXPECT_FALSE(qz::Archivio.BILANCE->editing()) << c.nome;
    }
    EXPECT_TRUE(logTx().last().startsWith("ERRORE |"));
}

TEST_F(Record, CounterSlots)
{
    // Counter 2 has all eight slots taken, which makes it the full counter used further down.
    aggiungiBanco(2, {{"IDBIL01", 4}, {"IDBIL02", 5}, {"IDBIL03", 6}, {"IDBIL04", 7},
                      {"IDBIL05", 8}, {"IDBIL06", 9}, {"IDBIL07", 10}, {"IDBIL08", 11}});
    // Scale 20 sits in slots 1 and 3 with a free slot between them, so clearing has to go on after
    // the first match.
    aggiungiBanco(3, {{"IDBIL01", 20}, {"IDBIL02", 0}, {"IDBIL03", 20}});
    qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL02 = 0, IDBIL03 = 0 WHERE IdBanco = 1");

    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(9), 2);
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(20), 3);
    // 0 means that no counter lists the scale.
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(30), 0);

    // The first free slot of the counter.
    qz::ASSOCIA_BANCO(30, 1);
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(30), 1);
    // Slot 1 of counter 1 is left as the fixture made it. If it was free, scale 30 lands there;
    // otherwise it must be in slot 2, freed above.
    const int libero = slotBanco(1, 1).toInt() == 30 ? 1 : 2;
    EXPECT_EQ(slotBanco(1, libero).toInt(), 30);
    // Already listed elsewhere: nothing changes, whatever counter is asked.
    qz::ASSOCIA_BANCO(20, 1);
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(20), 3);
    // A full counter and a missing one: nothing changes.
    qz::ASSOCIA_BANCO(31, 2);
    qz::ASSOCIA_BANCO(31, 44);
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(31), 0);

    // Every slot holding the scale is cleared.
    qz::DISSOCIA_BANCO(20);
    EXPECT_EQ(slotBanco(3, 1).toInt(), 0);
    EXPECT_EQ(slotBanco(3, 3).toInt(), 0);
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(20), 0);
}

TEST_F(Record, DeletingAScaleClearsItsSlotAndDeletesItsPicture)
{
    aggiungiBilancia(4, 1, "10.0.0.4");
    aggiungiBilancia(5, 1, "10.0.0.5");
    qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL04 = 4 WHERE IdBanco = 1");
    for (int cod : {4, 5})
        db.inserisci("IMGBIL", {{"Cod", cod}, {"Img", QByteArray("x")}});
    qz::DISSOCIA_ED_ELIMINA_BILANCIA(4);
    EXPECT_FALSE(esiste(4));
    EXPECT_EQ(slotBanco(1, 4).toInt(), 0);
    EXPECT_FALSE(haImmagine(4));
    EXPECT_TRUE(haImmagine(5));

    // A scale saved later with its number has no picture to show or send.
    SchedaBilancia s;
    qz::CARICA_BILANCIA(s, 4, 1);
    EXPECT_TRUE(s.FlgNuova);
    // The load left the ID at 0 because the row no longer exists, so the number is given by hand
    // before saving.
    s.B.ID = 4;
    ASSERT_TRUE(qz::SALVA_BILANCIA(s));
    qz::CARICA_BILANCIA(s, 4, 1);
    EXPECT_FALSE(s.FlgNuova);
    EXPECT_FALSE(s.FlgImmagine);

    // A failure deletes neither the row nor the picture.
    qz::Archivio.DB->execute("CREATE TRIGGER nega BEFORE DELETE ON IMGBIL BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The trigger aborts the deletion from the picture table. The error must reach the caller, and
    // the scale's row must still be there afterwards: row and picture go together or not at all.
    EXPECT_ANY_THROW(qz::DISSOCIA_ED_ELIMINA_BILANCIA(5));
    EXPECT_TRUE(esiste(5));
    EXPECT_TRUE(haImmagine(5));
}

TEST_F(Record, DuplicateAddress)
{
    aggiungiBanco(2);
    aggiungiBilancia(2, 1, "10.0.0.2");
    aggiungiBilancia(3, 2, "10.0.0.3");
    // The scale being checked, its counter and address, and whether a clash is expected. Scale 5
    // is never stored here, so the check also has to work for a scale not yet saved.
    struct Caso {
        int id, banco;
        const char* ip;
        bool doppio;
    };
    const Caso casi[] = {
        {5, 1, "10.0.0.2", true},    // another scale of the same counter
        {2, 1, "10.0.0.2", false},   // the scale itself
        {5, 1, "10.0.0.3", false},   // a scale of another counter
        {5, 2, "10.0.0.3", true},
        {5, 1, "10.0.0.2 ", false},  // a trailing blank makes it another address
        {5, 1, "10.0.0.20", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(qz::VERIFICA_IP_DOPPIO(c.id, c.banco, c.ip), c.doppio) << c.id << " " << c.ip;
    // With the check disabled, the very arguments of the first case, which gave true, now give
    // false.
    qz::Setting.FLG_DISABLE_CHECKIP = true;
    EXPECT_FALSE(qz::VERIFICA_IP_DOPPIO(5, 1, "10.0.0.2"));
}

TEST_F(Record, FirstFreeNumber)
{
    aggiungiBilancia(2, 1, "a");
    aggiungiBilancia(4, 1, "b");
    // Numbers 1, 2 and 4 are taken, so the lowest gap is 3, not the number after the highest.
    EXPECT_EQ(qz::TROVA_CODICE(), 3);
    EXPECT_EQ(logTx().last(), "TROVA_CODICE |Codice Trovato = 3|");

    // Every number taken: 0.
    qz::Archivio.DB->execute(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000) "
        "INSERT OR IGNORE INTO BILANCE (ID) SELECT x FROM n");
    // Numbers 1 to 30000 are now all in use; the search does not go on to 30001 but gives 0, which
    // callers must treat as no number found.
    EXPECT_EQ(qz::TROVA_CODICE(), 0);
    EXPECT_EQ(logTx().last(), "TROVA_CODICE |Codice Trovato = 0|");
}
