// The two PLU imports on a real database and real CSV files: reading into
// the staging tables (also a round trip of the program's own export), the
// grid keys, "SI"/"NO", "Sostituisci" with the real replace dialog, the
// import with its marks and categories, and the all-or-nothing failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

#include "cp1252.h"
#include "database.h"
#include "esportaplu.h"
#include "f_importa_danea.h"
#include "f_importa_qz.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "fsostituisci.h"
#include "helper_archivio.h"
#include "state.h"

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// The elements are joined with "|", so a failed comparison shows where one message box ends and
// the next begins, even when a message itself contains line breaks.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// Thirty ones are what both imports leave in CampiModificati, whatever the article held before.
// The round trip starts from thirty zeros and still expects this value.
const QString kUni(30, u'1');

// The tests drive the real windows by clicking BT(n) and then look at three places: the questions
// recorded in db.domande.asked, the staging table, and the PLU table. The windows are locals of
// the test bodies, so they are gone before the database held by the fixture is closed.
class Importa : public ::testing::Test {
protected:
    // The recipe count set here is the upper bound that BothImportsRefuseAValueOutsideItsRange
    // meets: recipe 501 is refused with "tra 0 e 500". The list of questions is emptied last, so a
    // test sees just what its own actions asked.
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        qz::Setting.NUM_RICETTE = 500;
        db.domande.asked.clear();
    }
    // Returns the full path, as a file dialog would hand it over. The window shows just the name
    // part, which is why the tests expect texts such as "Lista letta da: A.CSV ".
    QString file(const QString& nome, const QByteArray& contenuto)
    {
        db.cartella.write(nome, contenuto);
        return db.cartella.file(nome);
    }
    // Table and column names cannot be bound as SQL parameters, so they are put into the text with
    // arg(), while the article code is bound to the "?".
    QVariant plu(int cod, const char* colonna) const
    {
        return qz::Archivio.DB->scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE Cod = ?").arg(colonna, db.tabellaBanco("PLU_")), {cod});
    }
    int quantiPlu() const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.tabellaBanco("PLU_"))).toInt();
    }
    // Id is the place of an article among those accepted from the file, starting again from 1 at
    // each reading. It follows the order of the file, whereas the grid is in code order: Id 1 need
    // not be grid row 1.
    QVariant staged(const char* tabella, int id, const char* colonna) const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(colonna, tabella), {id});
    }
    int quanti(const char* tabella) const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella)).toInt();
    }
    // A cell without an item gives an empty text instead of a null pointer to follow. Row 0 is the
    // heading row, so the first article is at r = 1.
    static QString cella(qz::ImportaPluBase& w, int r, int c)
    {
        auto* it = w.LISTA()->item(r, c);
        return it ? it->text() : QString();
    }
    // The cell is made current first, because the grid applies a key to its current cell. The same
    // holds for carattere().
    static void tasto(qz::ImportaPluBase& w, int r, int c, Qt::Key k)
    {
        w.LISTA()->setCurrentCell(r, c);
        QTest::keyClick(w.LISTA(), k);
    }
    // The event carries key code 0 and just the text, so what reaches the grid is the character
    // itself, in the case given. sendEvent() delivers it before returning and does not take
    // ownership, so the event can live on the stack.
    static void carattere(qz::ImportaPluBase& w, int r, int c, QChar ch)
    {
        w.LISTA()->setCurrentCell(r, c);
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w.LISTA(), &e);
    }
    // Reads a file through "Leggi file" as the user picks it.
    void leggi(qz::ImportaPluBase& w, const QString& percorso)
    {
        // Both answers must be queued before the click, since the click runs the whole reading,
        // boxes included, before it returns. The OK closes whichever box ends the reading,
        // "FINITO!" or a refusal, so this helper serves good and bad files alike.
        db.domande.answerFile(percorso);
        db.domande.answer(qz::vbOK);
        w.BT(0)->click();
    }

    // Holds the folder, the scripted answers and the database. asked grows over the whole test, so
    // a test that compares it must clear it before the step it looks at.
    qztest::ArchivioProva db;
};

// ---------------------------------------------------------------- own export

// One export line from its 24 fields.
QByteArray rigaQz(const QStringList& campi)
{
    // A ";" follows every field, the last included: 24 fields give 24 separators, and removing the
    // final byte gives the line with 23 that must be refused. No line end is added, so the caller
    // can choose CR, LF, both or none.
    QByteArray b;
    for (const QString& c : campi)
        b += qz::toCp1252(c) + ';';
    return b;
}
// A valid article that the tests spoil one field at a time, by position: 0 code, 1 first
// description, 3 price, 8 category, 9 barcode format, 12 recipe, 14 FlgPrezzo, 15 generic text, 17
// discount, 20 lot. The list is returned by value, so changing one copy leaves the others alone.
QStringList campiQz(const QString& cod = "00007", const QString& prezzo = "0012,50")
{
    return {cod, "UVA", "BIANCA", prezzo, "0001", "000,125", "0010", "0002", "0003", "2CCCCC", "0004", "0000009",
            "0012", "0002", "0001", "LIBERO", "0001", "0001,50", "0003", "0005", "L1", "0003", "0015", "0001"};
}
const QByteArray kIntestazione = "Cod. ;Descrizione 1 ;...;\r\n";

// Exports two articles, damages the table, imports the file and compares every column with the
// state before the damage. One article has its fields filled and the other is mostly zeros and
// blanks, so a field lost or shifted on the way shows up in one of them.
TEST_F(Importa, OwnExportRoundTrip)
{
    const QString tabella = db.tabellaBanco("PLU_");
    db.inserisci(tabella, {{"Cod", 1}, {"Descrizione1", QString::fromUtf8("CAFFÈ MACINATO")}, {"Descrizione2", "EXTRA"},
                           {"Prezzo", 12.5}, {"ModoVEN", 1}, {"Tara", 0.125}, {"GGScad", 30}, {"ModoScad", 2},
                           {"CodMer", 3}, {"FormatoBCR", "2CCCCC000000"}, {"IdTracciabilita", 4}, {"NumTasto", 9},
                           {"IdRicetta", 12}, {"IDEtichetta", 2}, {"FlgPrezzo", 1}, {"TestoGenerico", "OFFERTA"},
                           {"TipoBCR", 1}, {"Sconto", 1.5}, {"Reparto", 3}, {"IdNutrizionali", 5}, {"Lotto", "L7"},
                           {"TipoLotto", 3}, {"Glassatura", 15}, {"GlassaturaTipo", 1}, {"NumeroANI", 7},
                           {"FlgVariato", 0}, {"CampiModificati", QString(30, u'0')}});
    // This article sets no NumeroANI, FlgVariato or CampiModificati. It will be deleted before the
    // import, so it also tells what a newly inserted article gets in columns the export does not
    // carry.
    db.inserisci(tabella, {{"Cod", 2500}, {"Descrizione1", "PANE"}, {"Descrizione2", " "}, {"Prezzo", 3.2},
                           {"ModoVEN", 0}, {"Tara", 0}, {"GGScad", 0}, {"ModoScad", 0}, {"CodMer", 0},
                           {"FormatoBCR", "0"}, {"IdTracciabilita", 0}, {"NumTasto", 0}, {"IdRicetta", 0},
                           {"IDEtichetta", 0}, {"FlgPrezzo", 0}, {"TestoGenerico", " "}, {"TipoBCR", 0},
                           {"Sconto", 0}, {"Reparto", 1}, {"IdNutrizionali", 0}, {"Lotto", "0"}, {"TipoLotto", 0},
                           {"Glassatura", 0}, {"GlassaturaTipo", 0}});
    const QString percorso = db.cartella.file("EXPPLU.CSV");
    // The value returned is the number of articles written, here both.
    ASSERT_EQ(qz::scriviEsportaPlu(*qz::Archivio.DB, 1, percorso), 2);
    // The snapshot must be taken before the table is changed below; it is the reference for the
    // final comparison.
    const QList<QVariantList> prima =
        qz::Archivio.DB->select(QStringLiteral("SELECT * FROM %1 ORDER BY Cod").arg(tabella));
    // On the other installation: article 1 differs, 2500 is missing.
    qz::Archivio.DB->execute(QStringLiteral("UPDATE %1 SET Prezzo = 99, Descrizione1 = 'X' WHERE Cod = 1").arg(tabella));
    // With article 1 altered and 2500 gone, one import has to go through both ways of writing:
    // updating an existing article and inserting a missing one.
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1 WHERE Cod = 2500").arg(tabella));

    qz::F_IMPORTAPLU w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "GESTIONE ARTICOLI");
    EXPECT_FALSE(w.BT(2)->isVisible()) << "no replace command here";
    leggi(w, percorso);
    // Just the closing box is recorded; choosing the file does not count as a question.
    EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
    EXPECT_EQ(w.testoStato(), " Righe : 2");
    // Two articles and the heading row.
    ASSERT_EQ(w.LISTA()->rowCount(), 3);
    const char* intestazioni[] = {"ID", "CODICE", "NOME", "PREZZO", "SCADENZA", "REP.", "FORMATO BCR", "N.TAS.", "IMP."};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(cella(w, 0, c), intestazioni[c]);
    EXPECT_EQ(cella(w, 1, 1), "1");
    EXPECT_EQ(cella(w, 1, 2), QString::fromUtf8("CAFFÈ MACINATO")) << "without the export's padding";
    EXPECT_EQ(w.FileLista(), "Lista letta da: EXPPLU.CSV ");
    // The grid writes prices with a comma and two decimals, while the database holds the number
    // 12.5.
    EXPECT_EQ(cella(w, 1, 3), "12,50");
    EXPECT_EQ(cella(w, 1, 4), "30");
    EXPECT_EQ(cella(w, 1, 6), "2CCCCC000000");
    EXPECT_EQ(cella(w, 1, 8), "1");
    // The ID column is hidden but keeps its place, so column numbers in all these tests count it:
    // "CODICE" is 1, "NOME" 2, "PREZZO" 3.
    EXPECT_TRUE(w.LISTA()->isColumnHidden(0));

    db.domande.asked.clear();
    db.domande.answer(qz::vbYes); // CONFERMI?
    db.domande.answer(qz::vbYes); // CANCELLO LA LISTA?
    w.BT(1)->click();
    EXPECT_EQ(db.domande.asked, (QStringList{"CONFERMI?", "CANCELLO LA LISTA?"}));
    // Yes to the second question empties the staging table. With No the list would stay, as
    // OwnImportTakesOnlyMarkedRowsAndTheLastOfACode shows.
    EXPECT_EQ(quanti("IMPORTADAQZ"), 0);
    EXPECT_EQ(w.testoStato(), " Righe : 0");

    const QList<QVariantList> dopo =
        qz::Archivio.DB->select(QStringLiteral("SELECT * FROM %1 ORDER BY Cod").arg(tabella));
    ASSERT_EQ(dopo.size(), 2);
    const auto colonne = qz::Archivio.DB->columns(tabella);
    // Row r and column c mean the same thing in both results because both come from SELECT * on
    // one table, ordered by Cod: row 0 is article 1 and row 1 is article 2500.
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < colonne.size(); ++c) {
            const QString nome = colonne[c].name;
            QVariant atteso = prima[r][c];
            // Three columns do not come back as they were. The import sets FlgVariato to 1 and
            // CampiModificati to all ones. NumeroANI is not in the export: article 1 was updated,
            // so it keeps its 7, while 2500 was inserted again and has null.
            if (nome == "FlgVariato")
                atteso = 1;
            else if (nome == "CampiModificati")
                atteso = kUni;
            else if (nome == "NumeroANI" && r == 1)
                atteso = QVariant(); // a new article has no picture
            // Null is tested apart because toString() gives an empty text for null as well as for
            // an empty string, and the comparison below would not tell them apart. Single
            // precision columns are compared as floats, since their decimal text may differ in the
            // last digits.
            if (atteso.isNull())
                EXPECT_TRUE(dopo[r][c].isNull()) << r << " " << nome.toStdString();
            else if (colonne[c].type == qz::db::Type::Single)
                EXPECT_FLOAT_EQ(dopo[r][c].toFloat(), atteso.toFloat()) << r << " " << nome.toStdString();
            else
                EXPECT_EQ(dopo[r][c].toString(), atteso.toString()) << r << " " << nome.toStdString();
        }
    }
}

// Calls the static reader directly, without a window or the staging table, and looks at the rows
// it returns. Each case changes one field of a valid line.
TEST_F(Importa, OwnExportFieldsAreReadAsTheExportWritesThem)
{
    // campo is the position in the file and colonna the name of the value to check in the row
    // read. The cases fix the reading rules: point and comma both mark decimals, "000,1254" keeps
    // three of them and gives 0.125, " 1 2" loses its blanks and gives 12, "00012abc" stops at the
    // first letter and gives 12. An empty ModoVEN counts as 0, unlike an empty price, which is
    // refused.
    struct Caso {
        int campo;          // 0-based field
        const char* testo;
        const char* colonna;
        double atteso;
    } casi[] = {
        {3, "0012.50", "Prezzo", 12.5}, {3, "0012,50", "Prezzo", 12.5}, {3, " 7 ", "Prezzo", 7},
        {5, "000,1254", "Tara", 0.125},  {4, "", "ModoVEN", 0},
        {4, " 1 2", "ModoVEN", 12},     {14, "0255", "FlgPrezzo", 255}, {0, "00012abc", "Cod", 12},
    };
    for (const Caso& k : casi) {
        QStringList campi = campiQz();
        campi[k.campo] = k.testo;
        QList<QVariantList> righe;
        ASSERT_TRUE(qz::F_IMPORTAPLU::LEGGI_ESPORTAZIONE(file("A.CSV", kIntestazione + rigaQz(campi) + "\r\n"), righe))
            << k.testo;
        ASSERT_EQ(righe.size(), 1);
        // A row begins with its Id, so field i of the file stands at i + 1: Prezzo is field 3 and
        // index 4. A column added to the cases must be among these names, or the index stays 0 and
        // the Id is checked in its place.
        int indice = 0;
        const char* nomi[] = {"Cod", "Descrizione1", "Descrizione2", "Prezzo", "ModoVEN", "Tara", "GGScad", "ModoScad",
                              "CodMer", "FormatoBCR", "IdTracciabilita", "NumTasto", "IdRicetta", "IDEtichetta",
                              "FlgPrezzo"};
        for (int i = 0; i < 15; ++i)
            if (QString(nomi[i]) == k.colonna)
                indice = i + 1;
        EXPECT_NEAR(righe[0][indice].toDouble(), k.atteso, 1e-6) << k.testo;
        EXPECT_EQ(righe[0][0].toInt(), 1);
        // The 24 fields of the file take the places from 1 to 24; this value lies beyond them and
        // is added by the reader, not taken from the line.
        EXPECT_EQ(righe[0][26].toString(), kUni);
    }
}

// One bad value refuses the whole file, good lines included. A list of two articles is staged
// first, so each case has something to lose: after each refusal the table, the grid, the status
// line and the file name must all still speak of BUONO.CSV.
TEST_F(Importa, AnOwnExportThatCannotBeReadChangesNothing)
{
    qz::F_IMPORTAPLU w;
    w.show();
    leggi(w, file("BUONO.CSV", kIntestazione + rigaQz(campiQz("00001")) + "\r\n" + rigaQz(campiQz("00002")) + "\r\n"));
    ASSERT_EQ(quanti("IMPORTADAQZ"), 2);
    // Gives a valid line with one field replaced. Every value passed here is meant to be refused,
    // or just accepted, because of that field alone.
    auto con = [](int campo, const QString& testo) {
        QStringList c = campiQz();
        c[campo] = testo;
        return rigaQz(c);
    };
    QByteArray riga23 = rigaQz(campiQz());
    riga23.chop(1);
    // motivo is the text that follows "FILE NON CORRETTO!" in the box. The limits are those of the
    // staging columns: one character more than 50 or 12, 256 for a value that ends at 255, and
    // 40000 for a code that ends at 32767.
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        const char* motivo;
    } casi[] = {
        {"empty file", "", "Il file e' vuoto."},
        {"23 separators on line 5",
         kIntestazione + rigaQz(campiQz()) + "\r\n" + rigaQz(campiQz()) + "\r\n" + rigaQz(campiQz()) + "\r\n" + riga23 + "\r\n",
         "Riga 5: meno di 24 campi separati da \";\"."},
        {"letters in the price", kIntestazione + con(3, "ABC") + "\r\n", "Riga 2, Prezzo: \"ABC\" non e' un numero."},
        {"empty price", kIntestazione + con(3, "") + "\r\n", "Riga 2, Prezzo: manca il numero."},
        {"empty discount", kIntestazione + con(17, "") + "\r\n", "Riga 2, Sconto: manca il numero."},
        {"51-character description", kIntestazione + con(1, QString(51, u'A')) + "\r\n",
         "Riga 2, Descrizione1: Testo troppo lungo!\r\nAl massimo 50 caratteri."},
        {"13-character barcode", kIntestazione + con(9, "1234567890123") + "\r\n",
         "Riga 2, FormatoBCR: Testo troppo lungo!\r\nAl massimo 12 caratteri."},
        {"FlgPrezzo 256", kIntestazione + con(14, "0256") + "\r\n",
         "Riga 2, FlgPrezzo: il valore 0256 e' fuori dall'intervallo da 0 a 255."},
        {"code 40000", kIntestazione + con(0, "40000") + "\r\n",
         "Riga 2, Cod: il valore 40000 e' fuori dall'intervallo da -32768 a 32767."},
    };
    for (const Caso& k : casi) {
        db.domande.asked.clear();
        leggi(w, file("CATTIVO.CSV", k.contenuto));
        // No "FINITO!": the list shown is still the one read from BUONO.CSV,
        // and the status line says so; the reason is told.
        EXPECT_EQ(db.domande.asked, QStringList{QStringLiteral("FILE NON CORRETTO!\r\n") + k.motivo}) << k.nome;
        EXPECT_EQ(quanti("IMPORTADAQZ"), 2) << k.nome;
        EXPECT_EQ(w.LISTA()->rowCount(), 3) << k.nome;
        EXPECT_EQ(w.testoStato(), " Righe : 2") << k.nome;
        EXPECT_EQ(w.FileLista(), "Lista letta da: BUONO.CSV ") << k.nome;
    }
    // A text too long for its column names the line, the column and the limit.
    db.domande.asked.clear();
    leggi(w, file("LUNGO.CSV", kIntestazione + rigaQz(campiQz()) + "\r\n" + con(15, QString(51, u'A')) + "\r\n"));
    EXPECT_EQ(db.domande.asked, QStringList{"FILE NON CORRETTO!\r\nRiga 3, TestoGenerico: Testo troppo lungo!\r\n"
                                            "Al massimo 50 caratteri."});
    // A 50-character description with its blanks is staged without them;
    // a header alone leaves an empty list.
    db.domande.asked.clear();
    // "AB" is filled with blanks to exactly 50 characters, the width of the column, and is staged
    // as the two letters alone.
    leggi(w, file("PIENO.CSV", kIntestazione + con(1, QString("AB").leftJustified(50, u' ')) + "\r\n"));
    EXPECT_EQ(staged("IMPORTADAQZ", 1, "Descrizione1").toString(), "AB");
    EXPECT_EQ(w.FileLista(), "Lista letta da: PIENO.CSV ");
    // A heading without articles is a valid own export: it ends with "FINITO!" and replaces the
    // list with an empty one, so the file name is blank and just the heading row is left. The
    // article file import treats the same situation as an error and keeps its list.
    leggi(w, file("VUOTO.CSV", kIntestazione));
    EXPECT_EQ(db.domande.asked, (QStringList{"FINITO!", "FINITO!"}));
    EXPECT_EQ(quanti("IMPORTADAQZ"), 0);
    EXPECT_EQ(w.testoStato(), " Righe : 0");
    EXPECT_EQ(w.FileLista(), "");
    EXPECT_EQ(w.LISTA()->rowCount(), 1);
}

// Each key is checked twice, in the cell and in the staging table, because an edit is stored at
// once and not when the cell is left. The steps build on each other: every case starts from what
// the earlier ones left in the row.
TEST_F(Importa, GridKeysEditTheStagedRow)
{
    qz::F_IMPORTAPLU w;
    w.show();
    leggi(w, file("A.CSV", kIntestazione + rigaQz(campiQz()) + "\r\n"));
    ASSERT_EQ(w.LISTA()->rowCount(), 2);
    auto prezzo = [&] { return staged("IMPORTADAQZ", 1, "Prezzo").toDouble(); };
    // "12,50" loses its last digit and becomes "12,5", which is still the number 12.5. The next
    // key appends a 5 and gives "12,55".
    tasto(w, 1, 3, Qt::Key_Backspace);
    EXPECT_EQ(cella(w, 1, 3), "12,5");
    EXPECT_NEAR(prezzo(), 12.5, 1e-6);
    carattere(w, 1, 3, u'5');
    EXPECT_NEAR(prezzo(), 12.55, 1e-5);
    // A letter is refused in the price column: the cell keeps its text and the stored number does
    // not change.
    carattere(w, 1, 3, u'x');
    EXPECT_EQ(cella(w, 1, 3), "12,55");
    // Yellow marks a cell the user has changed; the description beside it was not touched and must
    // not have that colour.
    EXPECT_EQ(w.LISTA()->item(1, 3)->background().color(), QColor(255, 255, 0));
    EXPECT_NE(w.LISTA()->item(1, 2)->background().color(), QColor(255, 255, 0));

    // tasti are typed one after the other behind the text already in the cell. Code 7 becomes 79
    // in one case; the next types 9999 on it, reaching 799 and 7999, and the last two nines are
    // refused because 79999 does not fit. In the expiry column "10a1" is shown while 10 is stored.
    struct Caso {
        int colonna;
        const char* tasti;
        const char* cella;
        const char* campo;
        const char* valore;
    } casi[] = {
        {4, "a1", "10a1", "GGScad", "10"},       // any character, the leading number is stored
        {5, "x7", "37", "Reparto", "37"},
        {6, "Pz9", "2CCCCC", "FormatoBCR", "2CCCCC"}, // 12 characters: a 13th is refused
        {8, "1", "11", "FlgImporta", "11"},
        {1, "9", "79", "Cod", "79"},
        {1, "9999", "7999", "Cod", "7999"},        // 79999 is past the column's range: refused
    };
    for (const Caso& k : casi) {
        for (const char* p = k.tasti; *p; ++p)
            carattere(w, 1, k.colonna, QLatin1Char(*p));
        // The barcode column is checked by steps. Of "Pz9" the small z is refused, so "2CCCCC"
        // becomes "2CCCCCP9", eight characters. Four more ones fill the twelve places, and the
        // next one changes neither the cell nor the stored text.
        if (k.colonna == 6) {
            EXPECT_EQ(cella(w, 1, 6), "2CCCCCP9");
            for (int i = 0; i < 4; ++i)
                carattere(w, 1, 6, u'1');
            EXPECT_EQ(cella(w, 1, 6), "2CCCCCP91111");
            carattere(w, 1, 6, u'1');
            EXPECT_EQ(cella(w, 1, 6), "2CCCCCP91111") << "the cell shows what is stored";
            EXPECT_EQ(staged("IMPORTADAQZ", 1, "FormatoBCR").toString(), "2CCCCCP91111");
            continue;
        }
        EXPECT_EQ(cella(w, 1, k.colonna), k.cella) << k.tasti;
        EXPECT_EQ(staged("IMPORTADAQZ", 1, k.campo).toString(), k.valore) << k.tasti;
    }
    // "SI" puts 1 back; "NO" 0; both move to "IMP.".
    w.LISTA()->setCurrentCell(1, 2);
    // The mark was left at 11 by the typed key, so this shows that "SI" writes 1 rather than
    // adding a digit.
    w.BT(4)->click();
    EXPECT_EQ(w.LISTA()->currentColumn(), 8);
    EXPECT_EQ(staged("IMPORTADAQZ", 1, "FlgImporta").toInt(), 1);
    w.BT(5)->click();
    EXPECT_EQ(staged("IMPORTADAQZ", 1, "FlgImporta").toInt(), 0);
    // Row 0 takes nothing.
    w.LISTA()->setCurrentCell(0, 2);
    w.BT(4)->click();
    carattere(w, 0, 2, u'Z');
    EXPECT_EQ(cella(w, 0, 2), "NOME");
}

// Five lines go into the staging table and two articles come out. Code 0 is staged but not
// imported, code 9 is unmarked by hand, and the two lines of code 5 end in one article.
TEST_F(Importa, OwnImportTakesOnlyMarkedRowsAndTheLastOfACode)
{
    // In the file the codes stand in the order 0, 5, 2500, 5, 9. The two lines of code 5 differ in
    // the description, so the result tells which of them won.
    QStringList a = campiQz("00000"), b = campiQz("00005"), c = campiQz("02500"), d = campiQz("00005");
    b[1] = "PRIMA";
    d[1] = "SECONDA";
    qz::F_IMPORTAPLU w;
    w.show();
    leggi(w, file("A.CSV", kIntestazione + rigaQz(a) + "\r\n" + rigaQz(b) + "\r\n" + rigaQz(c) + "\r\n" +
                               rigaQz(d) + "\r\n" + rigaQz(campiQz("00009")) + "\r\n"));
    ASSERT_EQ(quanti("IMPORTADAQZ"), 5);
    // The row of code 9 is unmarked: rows are in code order 0, 5, 5, 9, 2500.
    w.LISTA()->setCurrentCell(4, 1);
    w.BT(5)->click();
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbNo); // keep the list
    w.BT(1)->click();
    // Codes 5 and 2500 remain. Article 5 has "SECONDA" because the later line of a repeated code
    // overwrites the earlier one.
    EXPECT_EQ(quantiPlu(), 2);
    EXPECT_EQ(plu(5, "Descrizione1").toString(), "SECONDA");
    EXPECT_EQ(plu(2500, "Descrizione1").toString(), "UVA");
    EXPECT_EQ(quanti("IMPORTADAQZ"), 5);
    // Importing again copies them again.
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(db.tabellaBanco("PLU_")));
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbYes);
    w.BT(1)->click();
    // Importing does not use up the list or its marks: the second run gives the same two articles,
    // and code 9 is still left out.
    EXPECT_EQ(quantiPlu(), 2);
    // "CONFERMI?" No and "Cancella lista" No change nothing.
    db.domande.answer(qz::vbNo);
    w.BT(1)->click();
    leggi(w, file("B.CSV", kIntestazione + rigaQz(campiQz()) + "\r\n"));
    db.domande.answer(qz::vbNo);
    // "Cancella lista" asks one question. No leaves the staged article, Yes empties the table and
    // leaves the grid with its heading row.
    w.BT(3)->click();
    EXPECT_EQ(quanti("IMPORTADAQZ"), 1);
    db.domande.answer(qz::vbYes);
    w.BT(3)->click();
    EXPECT_EQ(quanti("IMPORTADAQZ"), 0);
    EXPECT_EQ(w.LISTA()->rowCount(), 1);
}

// The import is all or nothing: when one article cannot be written, those written before it must
// vanish as well.
TEST_F(Importa, AFailingImportWritesNoPlu)
{
    qz::F_IMPORTAPLU w;
    w.show();
    leggi(w, file("A.CSV", kIntestazione + rigaQz(campiQz("00001")) + "\r\n" + rigaQz(campiQz("00002")) + "\r\n"));
    // The trigger lets code 1 through and aborts on code 2. A count of zero afterwards therefore
    // means that article 1 was rolled back, and not merely that nothing was tried.
    qz::Archivio.DB->execute(QStringLiteral("CREATE TRIGGER blocca BEFORE INSERT ON %1 WHEN NEW.Cod = 2 "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END")
                                 .arg(db.tabellaBanco("PLU_")));
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    w.BT(1)->click();
    EXPECT_EQ(quantiPlu(), 0);
    // The two entries are "CONFERMI?" and the error. The question about deleting the list does not
    // follow a failed import.
    ASSERT_EQ(db.domande.asked.size(), 2);
    EXPECT_TRUE(db.domande.asked[1].startsWith("ERRORE!\r\n"));
    EXPECT_EQ(quanti("IMPORTADAQZ"), 2) << "the list stays for another try";
    EXPECT_EQ(db.cartella.read("LOG_TX.TXT").count("bloccato"), 1) << "logged once, before the box";
}

// ---------------------------------------------------------------- invoicing program

QByteArray rigaDanea(const QString& cod, const QString& descrizione, const QString& categoria, const QString& reparto,
                     const QString& prezzo, const QString& barcode, int separatori = 15)
{
    // One field for each separator, all empty at first. separatori must be at least 1, because
    // field 0 is set without a test; the other positions are set just when they exist. With 14
    // separators the last index is 13, so the barcode at 14 is left out and the line is one field
    // short.
    QStringList f(separatori, QString());
    f[0] = cod;
    if (separatori > 1) f[1] = descrizione;
    if (separatori > 3) f[3] = categoria;
    if (separatori > 6) f[6] = reparto;
    if (separatori > 7) f[7] = prezzo;
    if (separatori > 14) f[14] = barcode;
    QByteArray b;
    for (const QString& s : f)
        b += qz::toCp1252(s) + ';';
    // Unlike rigaQz(), this includes the line end, so lines can be joined with a plain "+".
    return b + "\r\n";
}

// A file read well but refused by the database: the user hears "FILE NON
// CORRETTO!", the log keeps the database's reason.
// A good file the database cannot take (a full disk, a refusal): the user
// reads what failed and why, not that the file is bad.
TEST_F(Importa, AStagingTheDatabaseRefusesIsToldWithItsReason)
{
    // The variable has the name of the namespace. "qz::" further down still means the namespace,
    // since a name before "::" is looked up among namespaces and types, while "&qz" means this
    // window. Both windows must be declared before the cases, which keep pointers to them.
    qz::F_IMPORTAPLU qz;
    qz::F_IMPORTAPLU_DANEA danea;
    // Four hundred articles are enough to need new database pages, so the case with a full disk
    // fails on growth and not by chance on room left in the existing pages.
    QByteArray moltiQz = kIntestazione, moltiDanea;
    for (int i = 1; i <= 400; ++i) {
        moltiQz += rigaQz(campiQz(QString::number(i))) + "\r\n";
        moltiDanea += rigaDanea(QString::number(i), "MELE GOLDEN DEL TRENTINO", "FRUTTA", "1", "1", "8001234567890");
    }
    // %1 will be the staging table and %2 the page count. Each template uses just one of the two,
    // so they are filled in with replace(), which leaves a text without that placeholder
    // unchanged.
    const QString bloccato = QStringLiteral("CREATE TRIGGER blocca BEFORE INSERT ON %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'staging bloccato'); END");
    struct Caso {
        const char* nome;
        qz::ImportaPluBase* w;
        const char* tabella;
        QByteArray contenuto;
        QString guasto;   // what makes the database refuse
        const char* motivo;
    } casi[] = {
        {"refused, own export", &qz, "IMPORTADAQZ", kIntestazione + rigaQz(campiQz("00001")) + "\r\n", bloccato,
         "staging bloccato"},
        {"refused, article file", &danea, "IMPORTAPLU", rigaDanea("1", "MELE", "F", "1", "1", ""), bloccato,
         "staging bloccato"},
        // The file may grow by no page: the disk is full for it.
        {"disk full, own export", &qz, "IMPORTADAQZ", moltiQz, QStringLiteral("PRAGMA max_page_count = %2"),
         "Spazio su disco insufficiente"},
        {"disk full, article file", &danea, "IMPORTAPLU", moltiDanea, QStringLiteral("PRAGMA max_page_count = %2"),
         "Spazio su disco insufficiente"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        k.w->show();
        // The size is read before the limit is set. A limit equal to the present number of pages
        // lets SQLite rewrite what it has but add nothing, which it reports as a full disk.
        const int pagine = qz::Archivio.DB->scalar("PRAGMA page_count").toInt();
        QString guasto = k.guasto;
        guasto.replace("%1", k.tabella).replace("%2", QString::number(pagine));
        qz::Archivio.DB->execute(guasto);
        // The log of the previous case is removed, so the texts looked for below can come just
        // from this one.
        QFile::remove(db.cartella.file("LOG_TX.TXT"));
        db.domande.asked.clear();
        leggi(*k.w, file("A.CSV", k.contenuto));
        // One box and no "FINITO!". It has to say that the file is correct, name it, and give the
        // reason of the database.
        ASSERT_EQ(db.domande.asked.size(), 1);
        const QString detto = db.domande.asked[0];
        EXPECT_TRUE(detto.startsWith("LISTA NON SALVATA! Il file A.CSV e' corretto")) << detto.toStdString();
        EXPECT_TRUE(detto.contains(k.motivo)) << detto.toStdString();
        // The trigger refuses the first row, but with the page limit some rows may have been
        // inserted before the failure. None of them may stay.
        EXPECT_EQ(quanti(k.tabella), 0);
        const QByteArray log = db.cartella.read("LOG_TX.TXT");
        EXPECT_TRUE(log.contains("LISTA NON SALVATA")) << log.toStdString();
        EXPECT_TRUE(log.contains(k.motivo)) << log.toStdString();
        // The obstacle is taken away before the next case: a trigger named "blocca" could not be
        // created a second time, and a page limit left in place would make the other table fail
        // for the wrong reason. k.guasto still holds the unfilled template, so it can be compared
        // with bloccato.
        if (k.guasto == bloccato)
            qz::Archivio.DB->execute(QStringLiteral("DROP TRIGGER blocca"));
        else
            qz::Archivio.DB->execute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        k.w->close();
    }
}

// The article file is read more leniently than the own export: a line that is not an article is
// passed over and the reading goes on. Of the lines here three are staged, and their Ids run from
// 1 to 3 without gaps for those left out.
TEST_F(Importa, ArticleFileLinesAreStagedOrPassedOver)
{
    // The heading is passed over like any line without a numeric code. Codes with decimals are
    // rounded half to even: 12,5 gives 12 and 13,5 gives 14. In "1.234,50" the point separates
    // thousands, so the price is 1234.5. An empty description, category or barcode is staged as
    // one blank.
    const QByteArray contenuto =
        rigaDanea("Cod.", "Descrizione", "Categoria", "Rep.", "Prezzo", "Barcode") +
        rigaDanea("00123", "MELE", "FRUTTA", "1", "1,50", "8001234567890") +
        rigaDanea("7", "X", "Y", "1", "2", "", 14) +              // 14 separators
        rigaDanea("8", "PERE", "FRUTTA", "1", "due", "") +         // letters in the price
        rigaDanea("9", "FICHI", "FRUTTA", "", "3", "") +            // empty department
        rigaDanea("A1", "UVA", "FRUTTA", "1", "3", "") +            // letters in the code
        rigaDanea("12,5", "", "", " 2 ", "1.234,50", "") +         // half to even, empty texts
        rigaDanea("13,5", QString::fromUtf8("CAFFÈ"), "BAR", "-3", "-0,5", "ABC") + "trailing text without separators";
    qz::F_IMPORTAPLU_DANEA w;
    w.show();
    leggi(w, file("DANEA.CSV", contenuto));
    EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
    ASSERT_EQ(quanti("IMPORTAPLU"), 3);
    // id follows the file, tasto follows the codes: 12, 14 and 123 get the keys 1, 2 and 3, so the
    // first article of the file has the last key.
    struct Atteso {
        int id, cod;
        const char* descrizione;
        double prezzo;
        const char* categoria;
        int reparto;
        const char* barcode;
        int tasto;
    } attesi[] = {
        {1, 123, "MELE", 1.5, "FRUTTA", 1, "8001234567890", 3},
        {2, 12, " ", 1234.5, " ", 2, " ", 1},
        {3, 14, "CAFFÈ", -0.5, "BAR", -3, "ABC", 2},
    };
    for (const Atteso& a : attesi) {
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Cod").toInt(), a.cod) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Descrizione1").toString(), QString::fromUtf8(a.descrizione)) << a.id;
        EXPECT_NEAR(staged("IMPORTAPLU", a.id, "Prezzo").toDouble(), a.prezzo, 1e-4) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Categoria").toString(), a.categoria) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Reparto").toInt(), a.reparto) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Barcode").toString(), a.barcode) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "NumTasto").toInt(), a.tasto) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "FlgImporta").toInt(), 1) << a.id;
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "ModoVEN").toInt(), 0) << a.id;
    }
    // The grid in code order.
    ASSERT_EQ(w.LISTA()->rowCount(), 4);
    EXPECT_EQ(cella(w, 1, 1), "12");
    // The price read from "1.234,50" is shown without the thousands point.
    EXPECT_EQ(cella(w, 1, 3), "1234,50");
    EXPECT_EQ(cella(w, 3, 1), "123");
    EXPECT_EQ(cella(w, 3, 4), "FRUTTA");
    EXPECT_EQ(cella(w, 3, 7), "3");
    EXPECT_EQ(w.testoStato(), " Righe : 3");

}

// There are two kinds of bad line in an article file. One without a readable number is passed
// over; one whose number or text is readable but does not fit its column refuses the whole file,
// as here, and the list already staged stays.
TEST_F(Importa, AValueThatDoesNotFitLeavesTheStagedListAsItWas)
{
    qz::F_IMPORTAPLU_DANEA w;
    w.show();
    leggi(w, file("A.CSV", rigaDanea("1", "MELE", "F", "1", "1", "")));
    ASSERT_EQ(quanti("IMPORTAPLU"), 1);
    // The first arg() fills %1 with the column and the second fills %2 with its width: 50 for the
    // description and the category, 20 for the barcode.
    const QString lungo = QStringLiteral("FILE NON CORRETTO!\r\nRiga 2, %1: Testo troppo lungo!\r\nAl massimo %2 caratteri.");
    const struct {
        QByteArray riga;
        QString messaggio;
    } casi[] = {
        {rigaDanea("2", QString(60, u'D'), "F", "1", "1", ""), lungo.arg("Descrizione1").arg(50)},
        {rigaDanea("2", "D", QString(51, u'C'), "1", "1", ""), lungo.arg("Categoria").arg(50)},
        {rigaDanea("2", "D", "C", "1", "1", QString(21, u'9')), lungo.arg("Barcode").arg(20)},
        {rigaDanea("40000", "D", "C", "1", "1", ""),
         "FILE NON CORRETTO!\r\nRiga 2: il codice 40000 e' fuori dall'intervallo da -32768 a 32767."},
        {rigaDanea("2", "D", "C", "99999", "1", ""),
         "FILE NON CORRETTO!\r\nRiga 2: il reparto 99999 e' fuori dall'intervallo da -32768 a 32767."},
    };
    for (const auto& k : casi) {
        db.domande.asked.clear();
        leggi(w, file("B.CSV", rigaDanea("3", "PRIMA", "F", "1", "1", "") + k.riga));
        EXPECT_EQ(db.domande.asked, QStringList{k.messaggio}) << k.riga.constData();
        EXPECT_EQ(quanti("IMPORTAPLU"), 1);
        EXPECT_EQ(staged("IMPORTAPLU", 1, "Descrizione1").toString(), "MELE");
        EXPECT_EQ(w.FileLista(), "Lista letta da: A.CSV ");
    }
    // Trailing blanks are padding, not text: dropped before the width is
    // checked.
    db.domande.asked.clear();
    // The description is 60 characters long but 59 of them are trailing blanks, so what is
    // measured and stored is "D".
    leggi(w, file("C.CSV", rigaDanea("2", QString("D").leftJustified(60, u' '), "FRUTTA  ", "1", "1", "8001   ")));
    EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Descrizione1").toString(), "D");
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Categoria").toString(), "FRUTTA");
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Barcode").toString(), "8001");
}

// The checks are on the staged values, so they cover the splitting into fields and the treatment
// of control characters together. All four articles must arrive, whichever line end comes before
// them.
TEST_F(Importa, ArticleFileIsReadAsCsv)
{
    // Quoted fields holding ";", doubled quotes and a line break; lines
    // ended by CR alone, LF alone and CR LF; a TAB and a NUL in a text.
    QByteArray contenuto = "\"Cod.\";\"Descrizione\";\"x\";\"Categoria\";;;\"Rep.\";\"Prezzo\";;;;;;;\"Barcode\";\r\n";
    contenuto += "7;\"PANE; NERO\";x;\"FORNO \"\"BIO\"\"\";y;1;2;1,50;;;;;;;\"8001\";\r";
    // The line break lies between quotes, so it belongs to the description and does not end the
    // line. CR and LF become one blank each, which gives the two blanks in "LATTE  INTERO".
    contenuto += "8;\"LATTE\r\nINTERO\";;LATTICINI;;;3;0,99;;;;;;;;\n";
    // The length is passed because the text contains a NUL: built from the pointer alone, the
    // array would end there and the rest of the line would be lost. The TAB and the NUL each
    // become a blank. The quoted empty category counts as empty and is staged as one blank.
    contenuto += QByteArray("9;OLIO\tEXTRA\0V;;\"\";;;1;5;;;;;;;;\r\n", 35);
    contenuto += "10;SALE;;;;;1;0,30;;;;;;;;";  // no line end at the end
    qz::F_IMPORTAPLU_DANEA w;
    w.show();
    leggi(w, file("DANEA.CSV", contenuto));
    EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
    ASSERT_EQ(quanti("IMPORTAPLU"), 4);
    struct Atteso {
        int id, cod;
        const char* descrizione;
        const char* categoria;
        int reparto;
        double prezzo;
        const char* barcode;
    } attesi[] = {
        {1, 7, "PANE; NERO", "FORNO \"BIO\"", 2, 1.5, "8001"},
        {2, 8, "LATTE  INTERO", "LATTICINI", 3, 0.99, " "},
        {3, 9, "OLIO EXTRA V", " ", 1, 5, " "},
        {4, 10, "SALE", " ", 1, 0.3, " "},
    };
    for (const Atteso& a : attesi) {
        SCOPED_TRACE(a.cod);
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Cod").toInt(), a.cod);
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Descrizione1").toString(), a.descrizione);
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Categoria").toString(), a.categoria);
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Reparto").toInt(), a.reparto);
        EXPECT_NEAR(staged("IMPORTAPLU", a.id, "Prezzo").toDouble(), a.prezzo, 1e-4);
        EXPECT_EQ(staged("IMPORTAPLU", a.id, "Barcode").toString(), a.barcode);
    }
}

// An article file that yields no article is an error here, though an own export with just its
// heading is accepted. The list on show, with the user's changes, must outlive it.
TEST_F(Importa, AnArticleFileWithoutArticlesKeepsTheStagedList)
{
    qz::F_IMPORTAPLU_DANEA w;
    w.show();
    leggi(w, file("A.CSV", rigaDanea("1", "MELE", "F", "1", "1", "") + rigaDanea("2", "PERE", "F", "1", "1", "")));
    ASSERT_EQ(quanti("IMPORTAPLU"), 2);
    // Takes the mark off the first article. A list read or written again would have it back at 1,
    // so the 0 checked below proves that the staged rows were not touched.
    w.LISTA()->setCurrentCell(1, 8);
    w.BT(5)->click();  // "NO": a correction of the user's
    QByteArray casuale;
    // A fixed seed gives the same bytes at every run, so a failure can be repeated.
    QRandomGenerator caso(42);
    for (int i = 0; i < 4096; ++i)
        casuale += char(caso.bounded(256));
    // In the last case the first line is a good article, yet the open quote on the second refuses
    // the whole file. A field that never closes would swallow all the lines after it.
    struct Caso {
        const char* nome;
        QByteArray contenuto;
    } casi[] = {
        {"empty file", ""},
        {"random bytes", casuale},
        {"header alone", rigaDanea("Cod.", "Descrizione", "Categoria", "Rep.", "Prezzo", "Barcode")},
        {"a quote left open", rigaDanea("3", "UVA", "F", "1", "1", "") + "4;\"FICHI;;;;;;1;1;;;;;;;;\r\n"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        db.domande.asked.clear();
        leggi(w, file("CATTIVO.CSV", k.contenuto));
        // Each with its reason.
        ASSERT_EQ(db.domande.asked.size(), 1);
        EXPECT_TRUE(db.domande.asked[0].startsWith("FILE NON CORRETTO!\r\n")) << db.domande.asked[0].toStdString();
        // The fixed opening is 20 characters long with its line break, so more than 30 in all
        // means that a reason follows it.
        EXPECT_GT(db.domande.asked[0].size(), 30) << db.domande.asked[0].toStdString();
        EXPECT_EQ(quanti("IMPORTAPLU"), 2);
        EXPECT_EQ(staged("IMPORTAPLU", 1, "FlgImporta").toInt(), 0);
        EXPECT_EQ(w.LISTA()->rowCount(), 3);
        EXPECT_EQ(w.testoStato(), " Righe : 2");
        EXPECT_EQ(w.FileLista(), "Lista letta da: A.CSV ");
    }
}

// Files as a spreadsheet writes them today, and as older programs did.
TEST_F(Importa, UnicodeFilesAreReadAsUnicodeOthersAsTheWindowsCodePage)
{
    // The three bytes some programs put at the start of a UTF-8 file. They must be dropped before
    // the first field is read.
    const QByteArray bom = "\xEF\xBB\xBF";
    // The letter is two bytes in UTF-8 and the single byte E8 in the Windows code page. E8
    // followed by ";" is not valid UTF-8, and that is how the two kinds of file can be told apart
    // without a mark.
    const QByteArray caffeUtf8 = "Caff\xC3\xA8";   // Caffè
    const QByteArray caffe1252 = "Caff\xE8";
    const QString caffe = QString::fromUtf8("Caffè");
    // The descriptions are what must be staged. A control character becomes one blank, whether it
    // comes as a byte or as a UTF-8 sequence. The text with DEL is split into several literals
    // because a hexadecimal escape takes in every hex digit after it: B and C would otherwise
    // become part of the number.
    const struct {
        const char* nome;
        QByteArray contenuto;
        QString descrizione;
    } casi[] = {
        {"UTF-8", "1;" + caffeUtf8 + ";;F;;;1;2,5;;;;;;;;\r\n", caffe},
        {"UTF-8, mark, no header", bom + "1;" + caffeUtf8 + ";;F;;;1;2,5;;;;;;;;\r\n", caffe},
        {"mark on plain text", bom + "1;Caffe;;F;;;1;2,5;;;;;;;;\r\n", "Caffe"},
        {"Windows code page", "1;" + caffe1252 + ";;F;;;1;2,5;;;;;;;;\r\n", caffe},
        // DEL, an undefined byte of the code page, a C1 control in UTF-8.
        {"DEL and 0x81", "1;A\x7F" "B\x81" "C;;F;;;1;2,5;;;;;;;;\r\n", "A B C"},
        {"UTF-8 with U+0085", "1;" + caffeUtf8 + "\xC2\x85X;;F;;;1;2,5;;;;;;;;\r\n", caffe + " X"},
    };
    qz::F_IMPORTAPLU_DANEA danea;
    danea.show();
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        db.domande.asked.clear();
        // A second article is always added. If the mark stayed in front of the first code, that
        // code would not be a number and the line would be passed over; the reading would still
        // end well thanks to "PANE", and just the count of 2 would betray the loss.
        leggi(danea, file("DANEA.CSV", k.contenuto + "2;PANE;;F;;;1;1;;;;;;;;\r\n"));
        EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
        ASSERT_EQ(quanti("IMPORTAPLU"), 2) << "the first article is not lost";
        EXPECT_EQ(staged("IMPORTAPLU", 1, "Cod").toInt(), 1);
        EXPECT_EQ(staged("IMPORTAPLU", 1, "Descrizione1").toString(), k.descrizione);
    }

    // The own export, as a spreadsheet saves it back in UTF-8 with a mark.
    QStringList campi = campiQz("00004");
    campi[1] = caffe;
    // Field 20 is the lot. The DEL inside it must arrive as a blank, as in the article file.
    campi[20] = QString("L") + QChar(u'\x7F') + "2";
    // The line is put together here and not with rigaQz(), which encodes in the Windows code page.
    QByteArray riga;
    for (const QString& c : campi)
        riga += c.toUtf8() + ';';
    qz::F_IMPORTAPLU qz;
    qz.show();
    // Once without and once with the mark. Here the mark stands before the heading, which is
    // passed over in either case.
    for (const QByteArray& inizio : {QByteArray(), bom}) {
        db.domande.asked.clear();
        leggi(qz, file("EXPPLU.CSV", inizio + kIntestazione + riga + "\r\n"));
        EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
        ASSERT_EQ(quanti("IMPORTADAQZ"), 1);
        EXPECT_EQ(staged("IMPORTADAQZ", 1, "Descrizione1").toString(), caffe);
        EXPECT_EQ(staged("IMPORTADAQZ", 1, "Lotto").toString(), "L 2");
    }
}

// Every case holds the same three articles and differs in how the lines end. The results must be
// equal, so one set of checks serves them all.
TEST_F(Importa, OwnExportLinesEndAnyWayAndEmptyLinesArePassedOver)
{
    // The third article has a TAB, a NUL and the character 1 in its texts. Each becomes one blank,
    // giving "UVA NERA X" and "L 2". It comes last, so a line cut short at the NUL would show as a
    // wrong value or a missing article.
    QStringList conControlli = campiQz("00003");
    conControlli[1] = QString("UVA") + QChar(u'\t') + "NERA" + QChar(u'\0') + "X";
    conControlli[20] = QString("L") + QChar(u'\x01') + "2";
    // Empty lines appear between articles and at the end, and one holds just two blanks. They are
    // passed over and not refused for having fewer than 24 fields.
    struct Caso {
        const char* nome;
        QByteArray contenuto;
    } casi[] = {
        {"CR alone", "Cod.;\r" + rigaQz(campiQz("00001")) + "\r" + rigaQz(campiQz("00002")) + "\r" +
                         rigaQz(conControlli) + "\r"},
        {"LF alone, empty lines", "Cod.;\n" + rigaQz(campiQz("00001")) + "\n\n" + rigaQz(campiQz("00002")) + "\n" +
                                      rigaQz(conControlli) + "\n  \n"},
        {"mixed, no end at the end", "Cod.;\r\n" + rigaQz(campiQz("00001")) + "\r" + rigaQz(campiQz("00002")) + "\n" +
                                         rigaQz(conControlli)},
        {"CR LF, empty last lines", kIntestazione + rigaQz(campiQz("00001")) + "\r\n" + rigaQz(campiQz("00002")) +
                                        "\r\n" + rigaQz(conControlli) + "\r\n\r\n\r\n"},
    };
    qz::F_IMPORTAPLU w;
    w.show();
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        db.domande.asked.clear();
        leggi(w, file("EXPPLU.CSV", k.contenuto));
        EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
        ASSERT_EQ(quanti("IMPORTADAQZ"), 3);
        // Code and Id are equal, so this also checks that the empty lines take no Id.
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(staged("IMPORTADAQZ", id, "Cod").toInt(), id);
        EXPECT_EQ(staged("IMPORTADAQZ", 3, "Descrizione1").toString(), "UVA NERA X");
        EXPECT_EQ(staged("IMPORTADAQZ", 3, "Lotto").toString(), "L 2");
    }
}

// A marked row with a value outside the field's range: the message names the
// article and the field, the grid shows the row, and no PLU is written.
TEST_F(Importa, BothImportsRefuseAValueOutsideItsRange)
{
    // riga and colonna are the grid cell that must be current after the refusal. Each case opens a
    // window of its own through apri, so a selection left by an earlier case cannot pass for the
    // right one.
    struct Caso {
        const char* nome;
        std::function<std::unique_ptr<qz::ImportaPluBase>()> apri;
        QByteArray contenuto;
        int riga, colonna;
        const char* messaggio;
    };
    QStringList categoria = campiQz("00007");
    // Category 11 and recipe 501 are each one past the limit. They fit the staging columns, so the
    // file is read without complaint and the refusal comes at the import.
    categoria[8] = "0011";
    QStringList ricetta = campiQz("00008");
    ricetta[12] = "0501";
    auto proprio = [] { return std::make_unique<qz::F_IMPORTAPLU>(); };
    auto danea = [] { return std::make_unique<qz::F_IMPORTAPLU_DANEA>(); };
    // In all but the last two cases a valid article comes first, so the bad one is on row 2. The
    // grid of the own export has no column for category or recipe, so the code cell is selected;
    // in the other grid the department (5) or the price (3) itself is.
    const Caso casi[] = {
        {"own export, category", proprio, kIntestazione + rigaQz(campiQz("00002")) + "\r\n" + rigaQz(categoria), 2, 1,
         "Articolo n. 7, Cod. Merceologico:\r\nValore troppo grande!\r\nDeve essere compreso tra 0 e 10."},
        {"own export, recipe", proprio, kIntestazione + rigaQz(campiQz("00002")) + "\r\n" + rigaQz(ricetta), 2, 1,
         "Articolo n. 8, Ricetta n.:\r\nValore troppo grande!\r\nDeve essere compreso tra 0 e 500."},
        {"invoicing program, department", danea,
         rigaDanea("3", "UVA", "F", "1", "1", "") + rigaDanea("4", "FICHI", "F", "11", "1", ""), 2, 5,
         "Articolo n. 4, Reparto Iva:\r\nValore troppo grande!\r\nDeve essere compreso tra 0 e 10."},
        {"invoicing program, price", danea, rigaDanea("5", "TARTUFO", "F", "1", "123456,00", ""), 1, 3,
         "Articolo n. 5, Prezzo di vendita:\r\nValore troppo grande!\r\nDeve essere compreso tra 0 e 99999,99."},
        {"invoicing program, negative price", danea, rigaDanea("6", "RESO", "F", "1", "-1,00", ""), 1, 3,
         "Articolo n. 6, Prezzo di vendita:\r\nValore troppo piccolo!\r\nDeve essere compreso tra 0 e 99999,99."},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        auto w = k.apri();
        w->show();
        leggi(*w, file("A.CSV", k.contenuto));
        db.domande.asked.clear();
        // Just "CONFERMI?" is answered with Yes. The range message comes right after it, in place
        // of the question about deleting the list.
        db.domande.answer(qz::vbYes);
        w->BT(1)->click();
        EXPECT_EQ(db.domande.asked, (QStringList{"CONFERMI?", k.messaggio}));
        // Where a valid article precedes the bad one, it is not written either.
        EXPECT_EQ(quantiPlu(), 0);
        EXPECT_GT(w->NumRighe(), 0) << "the list stays for a correction";
        EXPECT_EQ(w->LISTA()->currentRow(), k.riga);
        EXPECT_EQ(w->LISTA()->currentColumn(), k.colonna);
    }
}

// Keys are given by code and not by position in the file, and those past the sixtieth article are
// 0.
TEST_F(Importa, TheSixtyLowestCodesGetTheKeys)
{
    QByteArray contenuto;
    // The codes go down from 1000 to 482 in steps of 7, the reverse of code order, so keys given
    // in file order would fail at once.
    for (int i = 0; i < 75; ++i)
        contenuto += rigaDanea(QString::number(1000 - i * 7), "A", "B", "1", "1", "");
    QList<QVariantList> righe;
    ASSERT_TRUE(qz::F_IMPORTAPLU_DANEA::LEGGI_ARTICOLI(file("A.CSV", contenuto), righe));
    ASSERT_EQ(righe.size(), 75);
    QList<QPair<int, int>> perCodice;
    // In a row of this reader index 1 is the code and index 9 the key. Sorting the pairs puts them
    // in code order: 482 has key 1, 895 has key 60, and from 902 on the key is 0.
    for (const QVariantList& r : righe)
        perCodice << qMakePair(r[1].toInt(), r[9].toInt());
    std::sort(perCodice.begin(), perCodice.end());
    for (int i = 0; i < 75; ++i)
        EXPECT_EQ(perCodice[i].second, i < 60 ? i + 1 : 0) << perCodice[i].first;
}

// Imports over an existing article and two new ones. Three things are checked together: how the
// category name is matched, how the barcode is fitted to its width, and which fields of the
// existing article are kept.
TEST_F(Importa, ArticleImportMatchesCategoriesAndResetsTheOtherFields)
{
    const QString categorie = db.tabellaBanco("CATEGORIE_");
    // Two categories are called PESCE once their blanks are dropped, with Id 2 and 6. "PESCE " in
    // the file must match the one with Id 2. Upper and lower case do differ: "carne" does not find
    // "CARNE" and the article gets category 0.
    db.inserisci(categorie, {{"Id", 4}, {"Descrizione", "CARNE"}});
    db.inserisci(categorie, {{"Id", 2}, {"Descrizione", " PESCE "}});
    db.inserisci(categorie, {{"Id", 6}, {"Descrizione", "PESCE"}});
    // Gives article 10 a value in fields the file does not carry. NumeroANI, Glassatura and
    // GlassaturaTipo must survive the import; the second description, recipe, tare and lot must go
    // back to blank or 0.
    db.inserisci(db.tabellaBanco("PLU_"), {{"Cod", 10}, {"Descrizione1", "VECCHIO"}, {"Descrizione2", "RIGO2"},
                                           {"IdRicetta", 5}, {"NumeroANI", 7}, {"Glassatura", 3}, {"Tara", 20},
                                           {"Lotto", "L"}, {"TipoLotto", 3}, {"GlassaturaTipo", 1}});
    qz::F_IMPORTAPLU_DANEA w;
    w.show();
    leggi(w, file("A.CSV", rigaDanea("10", "  BISTECCA ", "carne", "2", "18,90", " 8001234567890 ") +
                               rigaDanea("11", "ORATA", "PESCE ", "2", "12", "") +
                               rigaDanea("12", "SPIGOLA", "CARNE", "2", "12", "123")));
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbYes);
    w.BT(1)->click();
    EXPECT_EQ(quanti("IMPORTAPLU"), 0);
    // A null valore means that the column must be null, as NumeroANI is for a new article.
    // FormatoBCR is always twelve characters: the 13 digits of the first barcode lose the last
    // one, "123" is filled with blanks, and a missing barcode gives twelve blanks.
    struct Atteso {
        int cod;
        const char* colonna;
        QVariant valore;
    } attesi[] = {
        {10, "Descrizione1", "BISTECCA"}, {10, "CodMer", 0}, {10, "FormatoBCR", "800123456789"},
        {10, "Descrizione2", " "},        {10, "IdRicetta", 0}, {10, "NumeroANI", 7}, {10, "Glassatura", 3},
        {10, "GlassaturaTipo", 1},        {10, "Tara", 0},  {10, "Lotto", " "}, {10, "TipoLotto", 0},
        {10, "FlgPrezzo", 1},             {10, "Reparto", 2}, {10, "TestoGenerico", " "},
        {10, "CampiModificati", kUni},    {10, "FlgVariato", 1}, {10, "NumTasto", 1},
        {11, "CodMer", 2},                {11, "FormatoBCR", QString(12, u' ')}, {11, "NumeroANI", QVariant()},
        {12, "CodMer", 4},                {12, "FormatoBCR", "123         "},
    };
    for (const Atteso& a : attesi) {
        const QVariant v = plu(a.cod, a.colonna);
        if (a.valore.isNull())
            EXPECT_TRUE(v.isNull()) << a.cod << a.colonna;
        else
            EXPECT_EQ(v.toString(), a.valore.toString()) << a.cod << " " << a.colonna;
    }
    EXPECT_NEAR(plu(10, "Prezzo").toDouble(), 18.9, 1e-4);
}

// Runs `azione` on the replace dialog once it shows.
void suSostituisci(const std::function<void(qz::FSOSTITUISCI&)>& azione)
{
    // Must be called before the click that opens the dialog: that click does not return while the
    // dialog is open, and the timer fires from the dialog's own event loop. The timer is on the
    // heap because this function returns long before that, and the action is captured by copy
    // because the caller's temporary may be gone by then.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, azione] {
        // The cast gives null while no dialog, or another one, is on top; the timer then just
        // tries again 5 milliseconds later.
        if (auto* d = qobject_cast<qz::FSOSTITUISCI*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            // The timer is stopped before the action runs. The action may open boxes with event
            // loops of their own, and a timer still running would start it a second time.
            // deleteLater() is used because the timer is in the middle of sending its signal.
            timer->stop();
            timer->deleteLater();
            azione(*d);
        }
    });
    timer->start();
}

// The steps follow one another on the same list, and the later checks count on the department
// already changed from 3 to 5 on the first two rows.
TEST_F(Importa, ReplaceChangesTheMatchingCellsOfTheColumn)
{
    qz::F_IMPORTAPLU_DANEA w;
    w.show();
    leggi(w, file("A.CSV", rigaDanea("1", "A", "CARNE", "3", "1", "") + rigaDanea("2", "B", "carne", "3", "1", "") +
                               rigaDanea("3", "C", "PESCE", "4", "1", "")));
    // "REP." 3 -> 5, not for all: only the cells holding exactly 3.
    w.LISTA()->setCurrentCell(1, 5);
    db.domande.asked.clear();
    // The dialog starts from the value of the current cell. "cinque" is refused without closing
    // it, so the same dialog can take the 5 that follows.
    suSostituisci([](qz::FSOSTITUISCI& d) {
        EXPECT_EQ(d.ORIGINE, "3");
        EXPECT_TRUE(d.FLGNUMERO);
        d.Text1[1]->setText("cinque");
        d.Command1[0]->click(); // refused: not a number
        d.Text1[1]->setText("5");
        d.Command1[0]->click();
    });
    w.BT(2)->click();
    EXPECT_EQ(db.domande.asked, QStringList{QString::fromUtf8("Non è un numero!")});
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Reparto").toInt(), 5);
    EXPECT_EQ(staged("IMPORTAPLU", 2, "Reparto").toInt(), 5);
    // Without "PER TUTTI " just the cells equal to the old value change: the two articles with 3
    // get 5, and the one with 4 keeps it.
    EXPECT_EQ(staged("IMPORTAPLU", 3, "Reparto").toInt(), 4);
    EXPECT_EQ(cella(w, 3, 5), "4");

    // "CATEGORIA" with "PER TUTTI ": every row.
    w.LISTA()->setCurrentCell(2, 4);
    suSostituisci([](qz::FSOSTITUISCI& d) {
        EXPECT_FALSE(d.FLGNUMERO);
        d.Text1[1]->setText("MACELLERIA");
        d.Check1->setChecked(true);
        d.Command1[0]->click();
    });
    // The third article had "PESCE", not the value of the current cell, and is changed all the
    // same because the box for all rows was ticked.
    w.BT(2)->click();
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(staged("IMPORTAPLU", id, "Categoria").toString(), "MACELLERIA") << id;

    // "Annulla" changes nothing.
    suSostituisci([](qz::FSOSTITUISCI& d) {
        d.Text1[1]->setText("X");
        d.Command1[1]->click();
    });
    w.BT(2)->click();
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Categoria").toString(), "MACELLERIA");

    // A value its column cannot hold: refused with the limit, every cell
    // and staged value as it was, nothing painted.
    const QString lungo(51, u'Z');
    w.LISTA()->setCurrentCell(1, 2);
    db.domande.asked.clear();
    // LUNGHEZZA is the width of the column, and one character more is refused inside the dialog,
    // which stays open. The second button is then needed to close it: without that click BT(2)
    // below would not return.
    suSostituisci([&](qz::FSOSTITUISCI& d) {
        EXPECT_EQ(d.LUNGHEZZA, 50);
        d.Text1[1]->setText(lungo);
        d.Check1->setChecked(true);
        d.Command1[0]->click(); // refused, the dialog stays for a correction
        EXPECT_TRUE(d.isVisible());
        d.Command1[1]->click();
    });
    w.BT(2)->click();
    w.LISTA()->setCurrentCell(1, 6);
    suSostituisci([&](qz::FSOSTITUISCI& d) {
        EXPECT_EQ(d.LUNGHEZZA, 20);
        d.Text1[1]->setText(QString(21, u'9'));
        d.Command1[0]->click();
        d.Command1[1]->click();
    });
    w.BT(2)->click();
    w.LISTA()->setCurrentCell(1, 5);
    // A number too big for the column takes another road than a text too long: no second click is
    // needed here, since the dialog closes on the first and the refusal is told all the same.
    suSostituisci([](qz::FSOSTITUISCI& d) {
        d.Text1[1]->setText("99999");
        d.Check1->setChecked(true);
        d.Command1[0]->click();
    });
    w.BT(2)->click();
    ASSERT_EQ(db.domande.asked.size(), 3);
    EXPECT_EQ(db.domande.asked[0], "Testo troppo lungo!\r\nAl massimo 50 caratteri.");
    EXPECT_EQ(db.domande.asked[1], "Testo troppo lungo!\r\nAl massimo 20 caratteri.");
    EXPECT_TRUE(db.domande.asked[2].startsWith("Valore troppo grande!")) << db.domande.asked[2].toStdString();
    EXPECT_TRUE(db.domande.asked[2].contains("32767")) << db.domande.asked[2].toStdString();
    // Nothing from the three refused values may remain. Column 2 has its letters and no yellow,
    // although the replacement was asked for every row. In column 5 rows 1 and 2 are yellow from
    // the first replacement and row 3 is not, so the test also shows that earlier marks are kept.
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(cella(w, r, 2), QString(QChar(u'A' + r - 1))) << r;
        EXPECT_NE(w.LISTA()->item(r, 2)->background().color(), QColor(255, 255, 0)) << r;
        EXPECT_EQ(w.LISTA()->item(r, 5)->background().color() == QColor(255, 255, 0), r != 3) << r;
    }
    EXPECT_EQ(cella(w, 1, 5), "5");
    EXPECT_EQ(cella(w, 3, 5), "4");
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Descrizione1").toString(), "A");
    EXPECT_EQ(staged("IMPORTAPLU", 1, "Reparto").toInt(), 5);

    // On "CODICE" and "N.TAS." no dialog opens.
    for (int c : {1, 7}) {
        w.LISTA()->setCurrentCell(1, c);
        w.BT(2)->click();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace

namespace {

// A UTF-8 file of either import with one article whose description is
// `descrizione`, on the line `riga` says.
struct FileConTesto {
    // Lets one list of descriptions run through both imports. apri opens the window, contenuto
    // builds the bytes of the file around a description, and tabella is where the article is
    // staged.
    const char* nome;
    std::function<std::unique_ptr<qz::ImportaPluBase>()> apri;
    std::function<QByteArray(const QString&)> contenuto;
    const char* tabella;
    int riga;   // the line of the article
};

QList<FileConTesto> fileConTesto()
{
    return {
        {"own export", [] { return std::make_unique<qz::F_IMPORTAPLU>(); },
         [](const QString& d) {
             QStringList c = campiQz("00005");
             c[1] = d;
             // Encoded as UTF-8, since the Windows code page that rigaQz() uses has no place for
             // the letters and signs tried here.
             QByteArray b;
             for (const QString& s : c)
                 b += s.toUtf8() + ';';
             return kIntestazione + b + "\r\n";
         },
         "IMPORTADAQZ", 2},
        {"article file", [] { return std::make_unique<qz::F_IMPORTAPLU_DANEA>(); },
         [](const QString& d) {
             return QByteArray("Cod.;Descrizione;;;;;;;;;;;;;;\r\n") + "4;PANE;;F;;;1;1;;;;;;;;\r\n5;" + d.toUtf8() +
                    ";;F;;;1;2,5;;;;;;;;\r\n";
         },
         "IMPORTAPLU", 3},
    };
}

} // namespace

// What the scales cannot show is refused where it enters, with the line and
// the character named; accents written as separate marks are composed
// first, and the length is counted on the composed text.
TEST_F(Importa, TextsTheScalesCannotShowAreRefusedNamingLineAndCharacter)
{
    // Two characters that Unicode composition joins into the single letter é.
    const QString e = QStringLiteral("e") + QChar(0x0301);   // e and a combining acute accent
    // Just one of attesa and carattere is filled in. In "Łódź" two letters cannot be shown, and
    // the first is named. The emoji takes two units in a QString but is named as one character.
    // Fifty letters with separate accents are 100 units before composing and 50 after, which just
    // fits. A lone combining mark is named by its number alone.
    const struct {
        const char* nome;
        QString descrizione;
        QString attesa;     // staged, or empty
        QString carattere;  // named in the refusal, or empty
    } casi[] = {
        {"Polish letters", QString::fromUtf8("Łódź"), {}, QString::fromUtf8("\"Ł\" (U+0141)")},
        {"a sign", QString::fromUtf8("PESO ≥ 2 KG"), {}, QString::fromUtf8("\"≥\" (U+2265)")},
        {"an emoji", QString::fromUtf8("MELE 🍎"), {}, QString::fromUtf8("\"🍎\" (U+1F34E)")},
        {"a mark on nothing to compose with", QStringLiteral("X") + QChar(0x0335), {}, "U+0335"},
        {"a separate accent", QStringLiteral("Caf") + e, QString::fromUtf8("Café"), {}},
        {"fifty composed letters", QString(e).repeated(50), QString(50, QChar(0xE9)), {}},
        {"the euro sign", QString::fromUtf8("€ 2"), QString::fromUtf8("€ 2"), {}},
    };
    for (const FileConTesto& f : fileConTesto()) {
        auto w = f.apri();
        w->show();
        for (const auto& k : casi) {
            SCOPED_TRACE(std::string(f.nome) + ", " + k.nome);
            db.domande.asked.clear();
            leggi(*w, file("UNICODE.CSV", f.contenuto(k.descrizione)));
            // An empty carattere means the text must be accepted. The article looked at is the
            // last one staged, so its Id equals the number of rows: 1 for the own export and 2 for
            // the article file.
            if (k.carattere.isEmpty()) {
                EXPECT_EQ(db.domande.asked, QStringList{"FINITO!"});
                const int id = quanti(f.tabella);
                EXPECT_EQ(staged(f.tabella, id, "Descrizione1").toString(), k.attesa);
            } else {
                EXPECT_EQ(db.domande.asked,
                          QStringList{QStringLiteral("FILE NON CORRETTO!\r\nRiga %1, Descrizione1: il carattere %2 non "
                                                     "si puo' inviare alle bilance.")
                                          .arg(f.riga)
                                          .arg(k.carattere)});
            }
        }
    }
}

// The imports read one line at a time: a file of line ends takes no more
// memory than a short one, and a file with more articles than a list holds
// stops at the limit with its reason.
TEST_F(Importa, ReadingGoesLineByLineAndStopsAtTheArticleLimit)
{
    // Ten million line ends and no article. Kept as a list of lines this would cost far more than
    // the file itself.
    QByteArray aCapo(10 * 1024 * 1024, '\n');
    const QString soloRighe = file("RIGHE.CSV", "Cod.;\r\n" + aCapo);
    // The buffer is released before the memory is measured, since it is no part of what the
    // readers use.
    aCapo.clear();
    // ru_maxrss is the highest memory use of the process so far, so the difference between the two
    // calls is how much the readings raised that peak.
    rusage prima {};
    getrusage(RUSAGE_SELF, &prima);
    QList<QVariantList> righe;
    QString motivo;
    // The same file suits one reader and not the other: for the own export an empty list is a
    // result, for the article file it is a refusal with a reason.
    EXPECT_TRUE(qz::F_IMPORTAPLU::LEGGI_ESPORTAZIONE(soloRighe, righe, &motivo)) << motivo.toStdString();
    EXPECT_TRUE(righe.isEmpty());
    EXPECT_FALSE(qz::F_IMPORTAPLU_DANEA::LEGGI_ARTICOLI(soloRighe, righe, &motivo));
    EXPECT_TRUE(motivo.startsWith("Nel file non c'e' nessun articolo")) << motivo.toStdString();
    rusage dopo {};
    getrusage(RUSAGE_SELF, &dopo);
    // Kilobytes: the whole file twice over as text would be 40 MB.
    EXPECT_LT(dopo.ru_maxrss - prima.ru_maxrss, 16 * 1024) << "peak grew by " << dopo.ru_maxrss - prima.ru_maxrss << " kB";

    // One article more than a list holds: the reading ends at its line and
    // the list read before stays.
    QByteArray qzTroppi = kIntestazione, daneaTroppi;
    // 32768 articles, one past the limit. The remainder keeps the codes of the own export between
    // 1 and 30000, inside the range of the column; otherwise the file would be refused for a code
    // before reaching the limit.
    for (int i = 1; i <= 32768; ++i) {
        qzTroppi += rigaQz(campiQz(QString::number(i % 30000 + 1))) + "\r\n";
        daneaTroppi += "1;A;;F;;;1;1;;;;;;;;\r\n";
    }
    // A line that would be refused for its missing fields. The message about the limit must come
    // instead.
    qzTroppi += "NON LETTA";
    const struct {
        const char* nome;
        std::function<std::unique_ptr<qz::ImportaPluBase>()> apri;
        QByteArray primo, troppi;
        const char* tabella;
        int riga;
    } casi[] = {
        {"own export", [] { return std::make_unique<qz::F_IMPORTAPLU>(); },
         kIntestazione + rigaQz(campiQz("00001")) + "\r\n", qzTroppi, "IMPORTADAQZ", 32769},
        {"article file", [] { return std::make_unique<qz::F_IMPORTAPLU_DANEA>(); }, rigaDanea("1", "MELE", "F", "1", "1", ""),
         daneaTroppi, "IMPORTAPLU", 32768},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        auto w = k.apri();
        w->show();
        leggi(*w, file("UNO.CSV", k.primo));
        db.domande.asked.clear();
        leggi(*w, file("TROPPI.CSV", k.troppi));
        EXPECT_EQ(db.domande.asked,
                  QStringList{QStringLiteral("FILE NON CORRETTO!\r\nRiga %1: Il file ha piu' di 32767 articoli: una "
                                             "lista non ne puo' contenere di piu'.")
                                  .arg(k.riga)});
        // The single article read before is still there: none of the 32767 articles within the
        // limit was staged.
        EXPECT_EQ(quanti(k.tabella), 1);
        EXPECT_EQ(w->FileLista(), "Lista letta da: UNO.CSV ");
    }
}

// A chosen path that is no file to read: a FIFO (whose reading would never
// end), a folder, a link round in a loop or leading nowhere. The user is
// told why, and the list stays.
TEST_F(Importa, AChosenPathThatIsNoFileToReadSaysWhy)
{
    // Opening a FIFO for reading waits until some program writes to it. The kind of the path has
    // to be found out before it is opened, or this case would hang instead of failing.
    const QString fifo = db.cartella.file("CODA.CSV");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cartella = db.cartella.file("CARTELLA.CSV");
    ASSERT_TRUE(QDir().mkdir(cartella));
    // Each link points to the other, so following them never arrives. The first is made while its
    // target does not exist yet, which a symbolic link allows.
    const QString giro1 = db.cartella.file("GIRO1.CSV"), giro2 = db.cartella.file("GIRO2.CSV");
    ASSERT_TRUE(QFile::link(giro2, giro1));
    ASSERT_TRUE(QFile::link(giro1, giro2));
    const QString rotto = db.cartella.file("ROTTO.CSV");
    // The target of this link is never created, so the link exists but leads nowhere.
    ASSERT_TRUE(QFile::link(db.cartella.file("NESSUNO.CSV"), rotto));
    const struct {
        const char* nome;
        QString percorso;
        const char* motivo;
    } casi[] = {
        {"FIFO", fifo, "Non e' un file ma un canale tra programmi: la sua lettura non finirebbe."},
        {"folder", cartella, "E' una cartella, non un file."},
        {"looping link", giro1, "Il collegamento gira su se stesso e non porta a nessun file."},
        {"broken link", rotto, "Il collegamento porta a un file che non esiste."},
    };
    qz::F_IMPORTAPLU proprio;
    qz::F_IMPORTAPLU_DANEA danea;
    // The casts give both pointers one type, which the list in braces needs for its element type
    // to be deduced.
    for (qz::ImportaPluBase* w : {static_cast<qz::ImportaPluBase*>(&proprio), static_cast<qz::ImportaPluBase*>(&danea)}) {
        w->show();
        // Each window first gets a valid one-article file in its own format, to have a list that
        // must survive the four refusals.
        leggi(*w, file("BUONO.CSV", w == &proprio ? kIntestazione + rigaQz(campiQz("00001")) + "\r\n"
                                                   : rigaDanea("1", "MELE", "F", "1", "1", "")));
        for (const auto& k : casi) {
            SCOPED_TRACE(k.nome);
            db.domande.asked.clear();
            leggi(*w, k.percorso);
            // This box differs from "FILE NON CORRETTO!": the contents were not judged, because
            // there was no file to read. It names just the last part of the path.
            EXPECT_EQ(db.domande.asked, QStringList{QStringLiteral("IMPOSSIBILE LEGGERE %1!\r\n%2")
                                                        .arg(QFileInfo(k.percorso).fileName(), k.motivo)});
            // NumRighe() counts the articles without the heading row, so one article gives 1.
            EXPECT_EQ(w->NumRighe(), 1);
            EXPECT_EQ(w->FileLista(), "Lista letta da: BUONO.CSV ");
        }
    }
}

// The category editor, the quick price change and both imports draw in
// Arial 15, their grids and status lines too; the buttons keep their own
// smaller bold font.
TEST_F(Importa, TheWindowsDrawInArial15)
{
    // The windows are built by functions and not beforehand, so just one of them exists at a time.
    // Each function returns its own class, which converts to a pointer to QWidget.
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> finestre[] = {
        {"F_MERCEOLIGICI", [] { return std::make_unique<qz::F_MERCEOLIGICI>(); }},
        {"F_VELOCE", [] { return std::make_unique<qz::F_VELOCE>(); }},
        {"F_IMPORTAPLU", [] { return std::make_unique<qz::F_IMPORTAPLU>(); }},
        {"F_IMPORTAPLU_DANEA", [] { return std::make_unique<qz::F_IMPORTAPLU_DANEA>(); }},
    };
    for (const auto& [nome, apri] : finestre) {
        SCOPED_TRACE(nome);
        auto w = apri();
        EXPECT_EQ(w->font().family(), "Arial");
        EXPECT_EQ(w->font().pointSizeF(), 15.0);
        EXPECT_FALSE(w->font().bold());
        // The search goes through all levels of child widgets. Just the buttons whose object name
        // begins with "BT" are held to 11 points.
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->objectName().startsWith("BT")) {
                EXPECT_EQ(b->font().pointSizeF(), 11.0) << b->text().toStdString();
            }
        // A window without a control of that name gives null and is passed over, so one loop
        // serves all four. The font is read from the control itself, since a control with its own
        // font would not follow the window's.
        for (const char* nomeControllo : {"LISTA", "StatusBar1"})
            if (auto* c = w->findChild<QWidget*>(nomeControllo)) {
                EXPECT_EQ(c->font().family(), "Arial") << nomeControllo;
                EXPECT_EQ(c->font().pointSizeF(), 15.0) << nomeControllo;
            }
    }
}
