// A new database: its tables, columns, default rows, trace lines and the
// ways its creation can be refused or fail.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <optional>

#include "database.h"
#include "db.h"
#include "schema.h"
#include "secret.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;

namespace {

// The values are in mixed case so that the tests can tell the text as configured from its
// upper-cased form, which is what the stored digests are made of. There is no ATTUALEDB or BANCO
// line here, so one found in the settings later was written by the creation.
const QByteArray kSettings = "PASSWORD_OP99=tec99\r\nPASSWORD_OP1=Adm1\r\nPASSWORD_OP1_CLIENTE=Cli1\r\n";

// Runs each test in a program folder of its own. StatoProgramma and Setting are globals that
// outlive a test, so SetUp resets them before each one, and a test that needs other values sets
// them after that.
class Creation : public ::testing::Test {
protected:
    qztest::ProgramFolder pf;

    void SetUp() override
    {
        // Done again here, although TearDown does it too, so that the state is cleared with no
        // database left open.
        CHIUDE_DB();
        StatoProgramma = {};
        // Counter 1 is what gives the tables their suffix 001 throughout these tests.
        StatoProgramma.BANCO = 1;
        Setting = {};
        pf.write("ORBCFG.INI", kSettings);
    }
    void TearDown() override { CHIUDE_DB(); }

    // Runs CREADB answering the save dialog with `answer`; returns the questions asked.
    QStringList create(const QString& answer, QList<FileRequest>* requests = nullptr)
    {
        // Has to live for the whole of CREADB, and its file answer has to be queued before the
        // call, because the dialog is answered from it.
        qztest::ScriptedDomande ask;
        ask.answerFile(answer);
        CREADB();
        if (requests)
            *requests = ask.fileRequests;
        // In the order asked: entry 0 is the request for a file name, and any later entries are
        // messages shown to the user.
        return ask.asked;
    }

    // Returns the lines of LOG_TX.TXT that begin with the tag, a space and a bar, in file order.
    // With the tag "CREADB" the line "CREADB |CREATE TABLE OP" is kept and "ERRORE |" lines are
    // not.
    QStringList logLines(const QString& tag) const
    {
        QStringList out;
        for (const QByteArray& l : pf.read("LOG_TX.TXT").split('\n')) {
            // Splitting on the line feed leaves the carriage return at the end of each line;
            // trimming takes it off.
            const QString s = QString::fromLatin1(l).trimmed();
            if (s.startsWith(tag + " |"))
                out << s;
        }
        return out;
    }

    // Lists what is in the folder besides the two logs and the settings. Hidden files are
    // included, so a temporary file whose name starts with a dot is noticed as well.
    QStringList otherFiles() const
    {
        QStringList out;
        for (const QString& f : QDir(pf.path()).entryList(QDir::Files | QDir::Hidden))
            if (f != "LOG_TX.TXT" && f != "LOG_OPERAZIONI.TXT" && f != "ORBCFG.INI")
                out << f;
        return out;
    }
};

// Keeps the order of the columns, so comparing two results also checks their position in the
// table.
QStringList names(const QList<db::Column>& cols)
{
    QStringList n;
    for (const auto& c : cols)
        n << c.name;
    return n;
}

// Both ends are included: ("Tara", 1, 12, true) gives Tara01 to Tara12, while ("D", 1, 10, false)
// gives D1 to D10 without padding.
QStringList numbered(const QString& prefix, int from, int to, bool twoDigits)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + (twoDigits ? QString("%1").arg(i, 2, 10, QChar('0')) : QString::number(i));
    return out;
}

// The full layout as written out independently of the program's schema table.
QMap<QString, QStringList> expectedLayout(const QString& nnn)
{
    // These 24 columns are shared by PLU_nnn and IMPORTADAQZ, which add different ones around
    // them.
    const QStringList plu = {"Cod", "Descrizione1", "Descrizione2", "Prezzo", "ModoVEN", "Tara", "GGScad",
                             "ModoScad", "CodMer", "FormatoBCR", "IdTracciabilita", "NumTasto", "IdRicetta",
                             "IDEtichetta", "FlgPrezzo", "TestoGenerico", "TipoBCR", "Sconto", "Reparto",
                             "IdNutrizionali", "Lotto", "TipoLotto", "Glassatura", "GlassaturaTipo"};
    // Describes a database after its first opening, not just after its creation. A test that looks
    // at freshly created tables must first take out the columns that the opening adds.
    QMap<QString, QStringList> m;
    m["NOMEDB"] = {"Id", "Nome", "Giorno"};
    m["MESSTX"] = {"Idmess", "Testo"};
    m["MESSRX"] = {"Idmess", "Testo", "Risposta"};
    // By position: IdBanco 0, Descrizione 1, NomeOP 2 to 9, Tara 10 to 21, IDBIL 22 to 29 and
    // FLGTUTTE 30. The test of the default rows reads the row by these numbers, so a column added
    // in the middle shifts its indexes.
    m["BANCHI"] = QStringList{"IdBanco", "Descrizione"} + numbered("NomeOP", 1, 8, true) +
                  numbered("Tara", 1, 12, true) + numbered("IDBIL", 1, 8, true) + QStringList{"FLGTUTTE"};
    QStringList bil = {"ID", "NBanco", "Modello", "Porta", "IP"};
    // Each of the 30 texts takes four neighbouring columns, so text nn starts at 5 + (nn - 1) * 4.
    // The group ends at column 124 and the CorpoBold and CorpoDimensioni pairs start at 125.
    for (int i = 1; i <= 30; ++i) {
        const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
        bil << "TestiFissi" + n << "Allinea" + n << "FlgBold" + n << "Dimensioni" + n;
    }
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
        bil << "CorpoBold" + n << "CorpoDimensioni" + n;
    }
    bil << numbered("FlagBil", 1, 16, true) << "Barcode" << "NumeroMaxOP" << "NumLineeInt" << "NumLineeCima"
        << "NumeroBmpLogo";
    m["BILANCE"] = bil;
    m["OP"] = {"IdOp", "Nome", "Parola", "FlgMaster"};
    m["OPERAZIONI"] = {"Id", "NomeOP", "DataOP", "OraOP", "Descrizione"};
    m["VENDOP"] = {"Id", "IdOp", "NomeOP", "Data", "IdBanco", "NumOP", "TotOP", "NumRE", "TotRE",
                   "NumST", "TotST", "NumSC", "TotSC", "Scontrini", "TotGEN"};
    m["VENDPLU"] = {"Id", "Cod", "Descrizione1", "Data", "IdBanco", "Qta", "NumOP", "TotOP",
                    "NumST", "TotST", "NumSC", "TotSC", "TotGEN"};
    m["VENDOPTEMP"] = {"Id", "IdOp", "NomeOP", "NumOP", "TotOP", "NumRE", "TotRE",
                       "NumST", "TotST", "NumSC", "TotSC", "Scontrini", "TotGEN"};
    m["VENDPLUTEMP"] = {"Id", "Cod", "Descrizione1", "Qta", "NumOP", "TotOP",
                        "NumST", "TotST", "NumSC", "TotSC", "TotGEN"};
    // CampiModificati is in this table from its creation; in RICETTE_nnn it arrives only with the
    // first opening.
    m["PLU_" + nnn] = plu + QStringList{"NumeroANI", "FlgVariato", "CampiModificati"};
    m["NUTRIZIONALI_" + nnn] = QStringList{"Id", "Descrizione"} + numbered("D", 1, 10, false) + QStringList{"LenRigo"};
    m["TRACCIABILITA_" + nnn] = QStringList{"Id", "Descrizione"} + numbered("D", 1, 10, false);
    m["CATEGORIE_" + nnn] = {"Id", "Descrizione"};
    QStringList ric = {"IdRicetta", "Descrizione", "TipoFNT", "FlgDurva"};
    for (int i = 1; i <= 20; ++i)
        ric << "RigoP" + QString::number(i) << "RigoV" + QString::number(i);
    m["RICETTE_" + nnn] = ric + QStringList{"CampiModificati"};
    m["IMGART_" + nnn] = {"Cod", "Img"};
    // From here on come the five tables that CREADB does not make. Together with its seventeen
    // they bring the map to 22.
    m["IMPORTAPLU"] = {"Id", "Cod", "Descrizione1", "Prezzo", "Categoria", "Reparto", "Barcode",
                       "ModoVEN", "GGScad", "NumTasto", "FlgImporta"};
    m["IMPORTADAQZ"] = QStringList{"Id"} + plu + QStringList{"FlgVariato", "CampiModificati", "FlgImporta"};
    m["IMGBIL"] = {"Cod", "Pagina", "Numero", "Secondi", "FlgAbilita", "Img"};
    m["VARIATI"] = {"Codice", "Nota1", "Nota2", "Valore1", "Valore2"};
    m["STAMPE"] = {"Id", "Rigo", "Valore"};
    return m;
}

} // namespace

// Creates a database, looks at it before and after its first opening, then compares it with two
// references: the layout written out above and the program's own schema.
TEST_F(Creation, NewDatabaseHasExactlyTheTablesAndColumnsAfterItsFirstOpening)
{
    QList<FileRequest> req;
    create(pf.file("QZ.MDB"), &req);
    ASSERT_EQ(StatoProgramma.ATTUALEDB, pf.file("QZ.MDB"));
    ASSERT_EQ(req.size(), 1);
    EXPECT_TRUE(req[0].save);
    EXPECT_EQ(req[0].fileName, "GENERICO.MDB");
    EXPECT_EQ(req[0].title, "Scegliere il nome dell'archivio");
    EXPECT_EQ(req[0].initDir, pf.path());
    EXPECT_EQ(req[0].filter, "All (*.*)| *.*");

    // Before the first opening: the creation's seventeen tables.
    {
        // The handle is confined to this block, so it is gone before APRE_DB opens the same file.
        auto d = db::Database::open(pf.file("QZ.MDB"));
        EXPECT_EQ(d->tables().size(), 17);
        EXPECT_FALSE(d->hasColumn("RICETTE_001", "CampiModificati"));
        EXPECT_FALSE(d->hasColumn("NUTRIZIONALI_001", "LenRigo"));
    }
    // The opening completes the layout: it adds the five missing tables, and CampiModificati and
    // LenRigo to the tables checked just above.
    APRE_DB();
    ASSERT_EQ(StatoProgramma.ATTUALEDB, pf.file("QZ.MDB"));
    CHIUDE_DB();

    const auto expected = expectedLayout("001");
    auto d = db::Database::open(pf.file("QZ.MDB"));
    QStringList tables = d->tables();
    QStringList want = expected.keys();
    // Both lists are sorted because the order in which the database reports its tables is not part
    // of what is tested. The order of the columns is, and is compared as it stands.
    tables.sort();
    want.sort();
    EXPECT_EQ(tables, want);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(names(d->columns(it.key())), it.value()) << it.key().toStdString();

    // The types and sizes are those of the program's layout, table by table.
    for (const schema::TableDef& t : schema::tables()) {
        const QString name = schema::tableName(t, 1);
        const auto got = d->columns(name);
        const auto exp = schema::fullColumns(t);
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(got.size(), exp.size()) << name.toStdString();
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, exp[i].type) << name.toStdString() << "." << got[i].name.toStdString();
            // Only text columns have their size compared.
            if (exp[i].type == db::Type::Text) {
                EXPECT_EQ(got[i].size, exp[i].size) << name.toStdString() << "." << got[i].name.toStdString();
            }
        }
    }
    // Literal expectations for a few columns. The loop above takes its expected types from the
    // program's schema and would agree with a mistake made there; these would not. A size of 0
    // means that the size is not checked.
    struct TypeCase {
        const char* table;
        const char* column;
        db::Type type;
        int size;
    };
    const TypeCase cases[] = {
        {"OP", "Parola", db::Type::Text, PAROLA_DIGEST_MAX},
        {"PLU_001", "FlgPrezzo", db::Type::Byte, 0},
        {"PLU_001", "FormatoBCR", db::Type::Text, 12},
        {"PLU_001", "Prezzo", db::Type::Single, 0},
        {"NUTRIZIONALI_001", "LenRigo", db::Type::Integer, 0},
        {"IMGART_001", "Img", db::Type::OleObject, 0},
        {"IMGBIL", "Img", db::Type::OleObject, 0},
        {"NOMEDB", "Id", db::Type::AutoIncrement, 0},
        {"NOMEDB", "Nome", db::Type::Text, 250},
        {"BANCHI", "NomeOP08", db::Type::Text, 10},
        {"BANCHI", "Tara12", db::Type::Single, 0},
        {"BILANCE", "IP", db::Type::Text, 20},
        {"BILANCE", "TestiFissi30", db::Type::Text, 30},
        {"IMPORTAPLU", "Barcode", db::Type::Text, 20},
        {"STAMPE", "Rigo", db::Type::Text, 200},
    };
    for (const TypeCase& c : cases) {
        // Without this flag a missing column would pass unnoticed, since no comparison would run
        // for it.
        bool found = false;
        for (const db::Column& col : d->columns(c.table)) {
            if (col.name != c.column)
                continue;
            found = true;
            EXPECT_EQ(col.type, c.type) << c.table << "." << c.column;
            if (c.size) {
                EXPECT_EQ(col.size, c.size) << c.table << "." << c.column;
            }
        }
        EXPECT_TRUE(found) << c.table << "." << c.column;
    }
}

// Reads the rows by column number, so it depends on the column order that expectedLayout sets out
// for BANCHI and BILANCE.
TEST_F(Creation, DefaultRowsHoldTheirValues)
{
    // The answer has no extension, so the file made is Negozio.MDB, and that full name is also
    // what NOMEDB holds.
    create(pf.file("Negozio"));
    const QString path = pf.file("Negozio.MDB");
    ASSERT_EQ(StatoProgramma.ATTUALEDB, path);
    auto d = db::Database::open(path);

    const auto nomedb = d->select("SELECT Nome, Giorno FROM NOMEDB");
    ASSERT_EQ(nomedb.size(), 1);
    EXPECT_EQ(nomedb[0][0].toString(), "Negozio.MDB");
    EXPECT_EQ(nomedb[0][1].toString(), QDate::currentDate().toString("dd/MM/yyyy"));

    const auto banchi = d->select("SELECT * FROM BANCHI");
    ASSERT_EQ(banchi.size(), 1);
    const QVariantList& b = banchi[0];
    EXPECT_EQ(b[0].toInt(), 1);
    EXPECT_EQ(b[1].toString(), "BANCO N.1");
    // i = 1 reads column 2, NomeOP01, and i = 8 reads column 9, NomeOP08.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(b[1 + i].toString(), QString("OP.%1").arg(i));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(b[10 + i].toDouble(), 0.0);
    // Only the first of the eight IDBIL columns is set; it holds 1, the same number as the ID of
    // the one row in BILANCE.
    EXPECT_EQ(b[22].toInt(), 1);  // IDBIL01
    for (int i = 23; i <= 29; ++i)
        EXPECT_EQ(b[i].toInt(), 0);
    EXPECT_EQ(b[30].toInt(), 0);  // FLGTUTTE

    const auto bil = d->select("SELECT * FROM BILANCE");
    ASSERT_EQ(bil.size(), 1);
    const QVariantList& s = bil[0];
    EXPECT_EQ(s[0].toInt(), 1);
    EXPECT_EQ(s[1].toInt(), 1);
    EXPECT_EQ(s[2].toInt(), 1);
    EXPECT_EQ(s[3].toInt(), 1001);
    EXPECT_EQ(s[4].toString(), "192.168.1.100");
    // A sample of the 30 texts, where nn is the number in the column name. Texts without wording
    // hold one space rather than an empty string.
    struct Fixed {
        int nn;
        const char* text;
        int allinea, bold, dim;
    };
    const Fixed fixed[] = {{1, "LOTTO", 0, 0, 0},       {2, "Auricolare", 0, 0, 0}, {8, "Cod. Macello", 0, 0, 0},
                           {10, " ", 0, 0, 0},          {11, "Val. Energetico", 0, 0, 0},
                           {14, "Grassi saturi", 0, 0, 0}, {19, "Sale", 0, 0, 0}, {20, " ", 0, 0, 0},
                           {21, "ORBELA Srl", 1, 0, 4}, {24, "Bilance Elettroniche", 1, 0, 1},
                           {25, "Grazie per la preferenza", 1, 0, 1}, {26, " ", 1, 0, 1}, {30, " ", 1, 0, 1}};
    for (const Fixed& f : fixed) {
        // Text 1 starts at column 5 and text 21 at 5 + 20 * 4 = 85; its alignment, bold flag and
        // size are the next three columns.
        const int base = 5 + (f.nn - 1) * 4;
        EXPECT_EQ(s[base].toString(), f.text) << f.nn;
        EXPECT_EQ(s[base + 1].toInt(), f.allinea) << f.nn;
        EXPECT_EQ(s[base + 2].toInt(), f.bold) << f.nn;
        EXPECT_EQ(s[base + 3].toInt(), f.dim) << f.nn;
    }
    // For these two texts the wording is left open: they must not be blank, must fit the 30
    // characters of the column, and must have alignment 1 and size 1.
    for (int nn : {22, 23}) {
        const int base = 5 + (nn - 1) * 4;
        EXPECT_FALSE(s[base].toString().trimmed().isEmpty());
        EXPECT_LE(s[base].toString().size(), 30);
        EXPECT_EQ(s[base + 1].toInt(), 1);
        EXPECT_EQ(s[base + 3].toInt(), 1);
    }
    // 5 leading columns plus 30 * 4 for the texts gives 125, the position of CorpoBold01.
    const int corpo = 5 + 120;
    const int dims[5] = {2, 1, 1, 1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s[corpo + 2 * i].toInt(), 0);
        EXPECT_EQ(s[corpo + 2 * i + 1].toInt(), dims[i]);
    }
    // The ten Corpo columns come first, so FlagBil01 is column 135 and FlagBil16 is column 150.
    // Flags 4, 5, 6 and 13 are on.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(s[corpo + 10 + i - 1].toInt(), (i == 4 || i == 5 || i == 6 || i == 13) ? 1 : 0) << i;
    // Barcode follows the last flag: 135 + 16 = 151. The four numbers after it end the row at
    // column 155.
    EXPECT_EQ(s[151].toString(), "2CCCCC0TTTTT");
    EXPECT_EQ(s[152].toInt(), 4);
    EXPECT_EQ(s[153].toInt(), 6);
    EXPECT_EQ(s[154].toInt(), 5);
    EXPECT_EQ(s[155].toInt(), 0);

    // Operators: in key order 1, 91, 99; passwords are digests of the upper-cased keys.
    const auto op = d->select("SELECT IdOp, Nome, Parola, FlgMaster FROM OP ORDER BY IdOp");
    ASSERT_EQ(op.size(), 3);
    EXPECT_EQ(op[0][0].toInt(), 1);
    EXPECT_EQ(op[1][0].toInt(), 91);
    EXPECT_EQ(op[2][0].toInt(), 99);
    EXPECT_EQ(op[1][1].toString(), "SINGLE TICKET");
    EXPECT_EQ(op[2][1].toString(), "TECNICO");
    // Operator 1's name is not fixed here, only that it is upper-case and not empty.
    EXPECT_EQ(op[0][1].toString(), op[0][1].toString().toUpper());
    EXPECT_FALSE(op[0][1].toString().isEmpty());
    for (const auto& r : op)
        EXPECT_EQ(r[3].toInt(), 1);
    EXPECT_TRUE(verifyPassword("ADM1", op[0][2].toString()));
    // Operators 91 and 99 both take their password from PASSWORD_OP99.
    EXPECT_TRUE(verifyPassword("TEC99", op[1][2].toString()));
    EXPECT_TRUE(verifyPassword("TEC99", op[2][2].toString()));
    // The check itself tells upper from lower case, so whoever compares a typed password has to
    // upper-case it first, as the creation did with the configured one.
    EXPECT_FALSE(verifyPassword("tec99", op[2][2].toString()));
    EXPECT_NE(op[1][2].toString(), "TEC99");

    // Every other table is empty.
    for (const char* t : {"MESSTX", "MESSRX", "OPERAZIONI", "VENDOP", "VENDPLU", "VENDOPTEMP", "VENDPLUTEMP",
                             "PLU_001", "NUTRIZIONALI_001", "TRACCIABILITA_001", "CATEGORIE_001", "RICETTE_001",
                             "IMGART_001"})
        EXPECT_EQ(d->scalar(QString("SELECT COUNT(*) FROM ") + t).toInt(), 0) << t;

    // The settings name the new database on counter 1.
    const QByteArray ini = pf.read("ORBCFG.INI");
    // Neither line was in the settings written by SetUp, so CREADB must have added both.
    EXPECT_TRUE(ini.contains("ATTUALEDB=")) << ini.constData();
    EXPECT_TRUE(ini.contains("BANCO=1\r\n")) << ini.constData();
}

// Reduces each trace line to a short token, "+NAME" for a table and "row NAME" for an insertion,
// and compares the whole sequence. A statement that is added, dropped or moved in CREADB has to be
// changed here too.
TEST_F(Creation, TraceLinesNameEveryStatementInOrderAndNoPassword)
{
    create(pf.file("QZ.MDB"));
    const QStringList lines = logLines("CREADB");
    QStringList got;
    static const QRegularExpression re("^CREADB \\|(CREATE TABLE|INSERT INTO) (\\w+)");
    for (const QString& l : lines) {
        // A CREADB line of any other form ends the test, so nothing under this tag can slip past
        // the comparison.
        const auto m = re.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        got << (m.captured(1).startsWith("CREATE") ? "+" : "row ") + m.captured(2);
    }
    // Seventeen tables and six rows. The row of BANCHI comes only after the six counter tables,
    // and IMGART_001 is the last of those.
    const QStringList want = {"+NOMEDB", "row NOMEDB", "+MESSTX", "+MESSRX", "+BANCHI",
                              "+PLU_001", "+NUTRIZIONALI_001", "+TRACCIABILITA_001", "+CATEGORIE_001",
                              "+RICETTE_001", "+IMGART_001", "row BANCHI", "+BILANCE", "row BILANCE",
                              "+OP", "row OP", "row OP", "row OP", "+OPERAZIONI", "+VENDOP", "+VENDPLU",
                              "+VENDOPTEMP", "+VENDPLUTEMP"};
    EXPECT_EQ(got, want);

    const QByteArray log = pf.read("LOG_TX.TXT") + pf.read("LOG_OPERAZIONI.TXT");
    // Each password is looked for both as configured and upper-cased, in both logs.
    for (const char* secret : {"tec99", "TEC99", "Adm1", "ADM1", "Cli1", "CLI1"})
        EXPECT_FALSE(log.contains(secret)) << secret;
    auto d = db::Database::open(pf.file("QZ.MDB"));
    // The stored digests must stay out of the logs as well, not just the plain passwords.
    for (const auto& r : d->select("SELECT Parola FROM OP"))
        EXPECT_FALSE(log.contains(r[0].toString().toLatin1()));
}

// NUM_CLIENTE selects the key for operator 1: PASSWORD_OP1 for 0, PASSWORD_OP1_CLIENTE for 1. With
// 2 there is no key to use and the user is told about NUM_CLIENTE. A missing or overlong password
// also brings a warning, yet the database is still made, with an entry that none of the passwords
// tried opens.
TEST_F(Creation, BuiltInPasswordsFollowTheSettings)
{
    struct Case {
        const char* name;
        QByteArray ini;
        int numCliente;
        const char* op1;    // password that opens operator 1, or nullptr for none
        const char* op99;   // the same for operators 99 and 91
        QStringList keysNamed;  // settings keys the user is told about
    };
    // The "lunga" case marks the length limit: the ten characters of PASSWORD_OP1 are accepted,
    // while the eleven of PASSWORD_OP99 are refused, not cut to ten. The key that serves both 91
    // and 99 is reported once.
    const Case cases[] = {
        {"cliente0", kSettings, 0, "ADM1", "TEC99", {}},
        {"cliente1", kSettings, 1, "CLI1", "TEC99", {}},
        {"vuota99", "PASSWORD_OP1=x\r\n", 0, "X", nullptr, {"PASSWORD_OP99"}},
        {"vuota1", "PASSWORD_OP99=a\r\n", 1, nullptr, "A", {"PASSWORD_OP1_CLIENTE"}},
        {"lunga", "PASSWORD_OP99=abcdefghijk\r\nPASSWORD_OP1=abcdefghij\r\n", 0, "ABCDEFGHIJ", nullptr,
         {"PASSWORD_OP99"}},
        {"cliente2", kSettings, 2, nullptr, "TEC99", {"NUM_CLIENTE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh on each pass, because the creation before it has added its own lines to
        // the settings.
        pf.write("ORBCFG.INI", c.ini);
        Setting.NUM_CLIENTE = c.numCliente;
        // Each case gets a file of its own; a name already in use would be refused.
        const QStringList asked = create(pf.file(QString(c.name) + ".MDB"));
        ASSERT_EQ(StatoProgramma.ATTUALEDB, pf.file(QString(c.name) + ".MDB"));

        QStringList warnings;
        for (const QString& a : asked)
            if (a.contains("CHIAVE"))
                warnings << a;
        // Stops here on a mismatch, because the loop below indexes keysNamed by the position of
        // the warning.
        ASSERT_EQ(warnings.size(), c.keysNamed.size()) << asked.join(" / ").toStdString();
        for (int i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].contains(c.keysNamed[i])) << warnings[i].toStdString();

        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        const auto op = d->select("SELECT IdOp, Parola FROM OP ORDER BY IdOp");
        ASSERT_EQ(op.size(), 3);
        auto check = [&](const QVariantList& row, const char* pw) {
            const QString stored = row[1].toString();
            if (pw) {
                EXPECT_TRUE(verifyPassword(pw, stored)) << row[0].toInt();
            } else {
                // No usable password: neither an empty one nor the configured text opens it.
                EXPECT_FALSE(verifyPassword("", stored)) << row[0].toInt();
                EXPECT_FALSE(verifyPassword("ABCDEFGHIJK", stored)) << row[0].toInt();
                // In the "vuota1" case "A" is the password of operator 99, so this also shows that
                // operator 1 does not fall back on it.
                EXPECT_FALSE(verifyPassword("A", stored)) << row[0].toInt();
            }
        };
        check(op[0], c.op1);
        check(op[1], c.op99);
        check(op[2], c.op99);
    }
}

TEST_F(Creation, FileNameRules)
{
    // Its contents are not a database, so any write to it would show in the comparison at the end.
    pf.write("Esiste.MDB", "not to be touched");
    struct Case {
        QString answer;
        QString path;        // the database made, empty when none
        QString message;     // a message the user is shown, empty for none
    };
    const Case cases[] = {
        {pf.file("Senza"), pf.file("Senza.MDB"), {}},
        {pf.file("Minuscolo.mdb"), pf.file("Minuscolo.mdb"), {}},
        {pf.file("Altro.txt"), pf.file("Altro.txt.MDB"), {}},
        {QString(), QString(), "DEVI INSERIRE UN NOME PER IL NUOVO ARCHIVIO!"},
        {pf.file("L'archivio"), QString(), "NON USARE L'APOSTROFO NEL NOME!"},
        {pf.path() + "/dell'anno/QZ.MDB", QString(), "NON USARE L'APOSTROFO NEL NOME!"},
        {pf.file("Esiste"), QString(), "ESISTE GIA'"},
        {pf.file("Esiste.MDB"), QString(), "ESISTE GIA'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        pf.write("ORBCFG.INI", kSettings);
        // A value that no case expects: a refusal has to empty ATTUALEDB, not leave the earlier
        // one in place.
        StatoProgramma.ATTUALEDB = "previous";
        const QStringList asked = create(c.answer);
        EXPECT_EQ(asked.value(0), "FORNISCI IL NOME DEL NUOVO ARCHIVIO");
        EXPECT_EQ(StatoProgramma.ATTUALEDB, c.path);
        if (c.path.isEmpty()) {
            // Just the request for a name and one message, so a refused name is not asked for
            // again.
            ASSERT_EQ(asked.size(), 2);
            EXPECT_TRUE(asked[1].contains(c.message)) << asked[1].toStdString();
            EXPECT_EQ(pf.read("ORBCFG.INI"), kSettings);  // the settings are left alone
        } else {
            EXPECT_TRUE(QFileInfo::exists(c.path));
            EXPECT_TRUE(QString::fromLatin1(pf.read("ORBCFG.INI")).contains("ATTUALEDB=" + c.path + "\r\n"))
                << pf.read("ORBCFG.INI").constData();
            auto d = db::Database::open(c.path);
            // NOMEDB keeps the bare file name, while the settings hold the full path.
            EXPECT_EQ(d->scalar("SELECT Nome FROM NOMEDB").toString(), QFileInfo(c.path).fileName());
        }
    }
    EXPECT_EQ(pf.read("Esiste.MDB"), "not to be touched");
}

// Provokes two failures, one before the file can be made and one while it is being written, and
// expects the same outcome from both: no file left over, settings unchanged, ATTUALEDB empty, and
// one error that is both shown and logged.
TEST_F(Creation, AFailureLeavesNoHalfBuiltDatabase)
{
    // Size a limit between this run's log and the database it would write.
    qint64 logSize = 0, dbSize = 0;
    {
        // A trial run in a second folder, only to measure the two files. The block ends before the
        // real cases, which need pf to be the program folder again.
        qztest::ProgramFolder probe;
        probe.write("ORBCFG.INI", kSettings);
        qztest::ScriptedDomande ask;
        ask.answerFile(probe.file("P.MDB"));
        CREADB();
        logSize = probe.read("LOG_TX.TXT").size();
        dbSize = probe.read("P.MDB").size();
    }
    // Keeps the limit, the mean of the two sizes, well above the log and below the database. With
    // a log of 10 KB and a database of 30 KB it is 20 KB: the log still has room for the error
    // line, but the database cannot be finished.
    ASSERT_GT(dbSize, 2 * logSize);

    struct Case {
        const char* name;
        QString answer;
        bool limit;
    };
    const Case cases[] = {
        {"no folder", pf.path() + "/manca/QZ.MDB", false},
        {"disk full half-way", pf.file("QZ.MDB"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the log starts small under the limit and the count of
        // errors below covers this case alone.
        pf.write("LOG_TX.TXT", "");
        StatoProgramma.ATTUALEDB = "previous";
        QStringList asked;
        {
            // The limit must end with this block; otherwise it would also weigh on the files that
            // the next pass writes.
            std::optional<qztest::FileSizeLimit> lim;
            if (c.limit)
                lim.emplace(static_cast<rlim_t>((logSize + dbSize) / 2));
            asked = create(c.answer);
        }
        EXPECT_TRUE(StatoProgramma.ATTUALEDB.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(c.answer));
        EXPECT_EQ(otherFiles(), QStringList());
        EXPECT_EQ(pf.read("ORBCFG.INI"), kSettings);
        const QStringList errors = logLines("ERRORE");
        ASSERT_EQ(errors.size(), 1);
        ASSERT_EQ(asked.size(), 2);  // the request for a name, then the error
        // What failed, then why.
        const QString cosa = QStringLiteral("IMPOSSIBILE CREARE L'ARCHIVIO %1!\n").arg(c.answer);
        EXPECT_TRUE(asked[1].startsWith(cosa)) << asked[1].toStdString();
        // Asks for at least six more characters after the first line, so the reason cannot be
        // missing; its wording depends on the failure.
        EXPECT_GT(asked[1].size(), cosa.size() + 5) << asked[1].toStdString();
        // The log has the same message on one line, with the line break turned into a colon and a
        // space: "X!\nY" is logged as "ERRORE |X!: Y|".
        EXPECT_EQ("ERRORE |" + QString(asked[1]).replace("\n", ": ") + "|", errors[0]);
    }
}

// The suffix is the counter number padded to three digits, and longer numbers are kept whole: 7
// gives 007 and 1234 gives 1234. Numbers of zero or less change nothing in the database and log
// one error each.
TEST_F(Creation, CounterTablesForAnyCounterNumber)
{
    create(pf.file("QZ.MDB"));
    struct Case {
        int16_t banco;
        const char* suffix;
    };
    for (const Case& c : {Case{7, "007"}, Case{42, "042"}, Case{1234, "1234"}}) {
        CREA_TABELLE_BANCO(c.banco);
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        const auto layout = expectedLayout(c.suffix);
        for (const char* prefix : {"PLU_", "NUTRIZIONALI_", "TRACCIABILITA_", "CATEGORIE_", "RICETTE_", "IMGART_"}) {
            const QString name = prefix + QString(c.suffix);
            ASSERT_TRUE(d->hasTable(name)) << name.toStdString();
            QStringList want = layout[name];
            // The expected layout is that of an opened database, so the columns added on opening
            // are taken out. The "-" matches no column, which leaves CampiModificati in PLU_nnn,
            // where it belongs from the start.
            want.removeAll(QString(prefix) == "RICETTE_" ? "CampiModificati" : "-");
            want.removeAll("LenRigo");
            EXPECT_EQ(names(d->columns(name)), want) << name.toStdString();
        }
    }
    EXPECT_EQ(logLines("ERRORE"), QStringList());
    const QStringList lines = logLines("CREADB");
    // IMGART is the last table made in a call; the test after this one depends on that.
    EXPECT_TRUE(lines.last().startsWith("CREADB |CREATE TABLE IMGART_1234")) << lines.last().toStdString();

    // Out-of-range numbers name no table.
    auto before = db::Database::open(StatoProgramma.ATTUALEDB)->tables();
    CREA_TABELLE_BANCO(0);
    CREA_TABELLE_BANCO(-5);
    EXPECT_EQ(db::Database::open(StatoProgramma.ATTUALEDB)->tables(), before);
    EXPECT_EQ(logLines("ERRORE").size(), 2);
}

// With five of the six tables dropped, a second call must bring them back although IMGART_005 is
// still there. That table is made last, so the five are in place when its creation fails, and that
// failure is the one error logged.
TEST_F(Creation, CounterTablesAfterASurvivingPictureTable)
{
    create(pf.file("QZ.MDB"));
    CREA_TABELLE_BANCO(5);
    {
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        for (const char* t : {"RICETTE_005", "PLU_005", "NUTRIZIONALI_005", "TRACCIABILITA_005", "CATEGORIE_005"})
            d->dropTable(t);
    }
    CREA_TABELLE_BANCO(5);
    auto d = db::Database::open(StatoProgramma.ATTUALEDB);
    for (const char* t : {"RICETTE_005", "PLU_005", "NUTRIZIONALI_005", "TRACCIABILITA_005", "CATEGORIE_005",
                          "IMGART_005"})
        EXPECT_TRUE(d->hasTable(t)) << t;
    EXPECT_EQ(logLines("ERRORE").size(), 1);
}
