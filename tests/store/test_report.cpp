// The report printer, read back with poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "db.h"
#include "report.h"
#include "state.h"
#include "testsupport.h"

namespace {

QString esegui(const QString& programma, const QStringList& argomenti)
{
    // Runs the program to its end and returns what it wrote to standard output. A program that is
    // missing or takes over a minute marks the test as failed, but the text read so far is still
    // returned, so later checks may fail too.
    QProcess p;
    p.start(programma, argomenti);
    EXPECT_TRUE(p.waitForFinished(60000)) << programma.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfinfo(const QString& file) { return esegui("pdfinfo", {file}); }

QString campoInfo(const QString& info, const QString& chiave)
{
    // With the multiline option ^ and $ match at each line, so the key must open a line. A key
    // that is not there gives an empty string.
    const QRegularExpression re("^" + QRegularExpression::escape(chiave) + ":\\s*(.*)$",
                                QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// Non-empty lines of one page, trailing blanks dropped.
QStringList righePagina(const QString& file, int pagina)
{
    // The same number for first and last page picks one page, -layout keeps side by side text on
    // one line, and the final dash sends the text to standard output.
    const QString t = esegui("pdftotext", {"-layout", "-f", QString::number(pagina), "-l",
                                           QString::number(pagina), file, "-"});
    QStringList out;
    for (QString r : t.split('\n')) {
        r.remove(QRegularExpression("[\\s\\f]+$"));
        r.remove(QChar('\f'));
        // Leading blanks go as well, so these lines prove text and order but not position;
        // parolePagina serves for that.
        if (!r.trimmed().isEmpty())
            out << r.trimmed();
    }
    return out;
}

struct Parola {
    QString testo;
    double xMin, yMin, xMax, yMax;
    // Needed by indexOf in the layout test, which looks up a word by its text and box together.
    bool operator==(const Parola&) const = default;
};
// Words with their boxes (points, from the top-left corner) of one page.
QList<Parola> parolePagina(const QString& file, int pagina)
{
    const QString t = esegui("pdftotext", {"-bbox", "-f", QString::number(pagina), "-l",
                                           QString::number(pagina), file, "-"});
    QList<Parola> out;
    // The box comes before the text in the output, so the word is group 5 and the four edges are
    // groups 1 to 4.
    const QRegularExpression re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = re.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                    m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

// A point is 1/72 inch and an inch 2.54 cm: 842 points give about 29.7 cm, the height of A4.
double cm(double punti) { return punti * 2.54 / 72.0; }

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = qz::db::Database::create(pf_.file("report.db"));
        db_->createTable("STAMPE", {{"Id", qz::db::Type::AutoIncrement, 0, true},
                                    {"Rigo", qz::db::Type::Text, 200},
                                    {"Valore", qz::db::Type::Single}});
        // The global takes over the database here and db_ is null from now on, so the tests go
        // through Archivio.DB.
        qz::Archivio.DB = std::move(db_);
        // Footer lines are global and would otherwise carry over from the test before.
        for (auto& r : qz::PiedeStampa.Rigo)
            r.clear();
        // Records the paths handed to the viewer instead of opening them. The lambda holds this,
        // so TearDown must take it away before the fixture is destroyed.
        qz::setApriReport([this](const QString& p) { aperti << p; });
    }
    void TearDown() override
    {
        qz::setApriReport({});
        // Closed while the folder with its file still exists, since pf_ is destroyed after
        // TearDown.
        qz::Archivio.DB.reset();
    }
    void righe(const QStringList& testi)
    {
        // One row for each text; the automatic Id grows with each insert and so keeps the order of
        // the list.
        for (const QString& t : testi)
            qz::Archivio.DB->execute("INSERT INTO STAMPE (Rigo, Valore) VALUES (?, 0)", {t});
    }
    static QStringList numerate(int n, const QString& radice = "RIGA")
    {
        QStringList l;
        // Numbers are padded to four digits, as in RIGA 0001, so each line is unique and a lost,
        // doubled or moved one shows.
        for (int i = 1; i <= n; ++i)
            l << QString("%1 %2").arg(radice).arg(i, 4, 10, QChar('0'));
        return l;
    }
    QString pdf() const { return pf_.file("QZREP.pdf"); }

    qztest::ProgramFolder pf_;
    std::unique_ptr<qz::db::Database> db_;
    QStringList aperti;
};

// Both lines are 99 characters, the width of a report line. Dashes come once, after the last row;
// underscores stand on each page below the header and above the page number.
const QString trattini(99, '-');
const QString regola(99, '_');

TEST_F(Report, FileIsPdf13OnA4WithTitleAndCourierBold)
{
    righe({"UNO"});
    EXPECT_TRUE(qz::STAMPA_REPORT("LISTA DEI PLU", "COD  DESCRIZIONE", 0));
    QFile f(pdf());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The version mark is 8 characters long, so it has to be the very start of the file.
    EXPECT_TRUE(f.read(8).startsWith("%PDF-1.3"));
    const QString info = pdfinfo(pdf());
    EXPECT_EQ(campoInfo(info, "PDF version"), "1.3");
    EXPECT_EQ(campoInfo(info, "Pages"), "1");
    EXPECT_EQ(campoInfo(info, "Title"), "LISTA DEI PLU");
    EXPECT_TRUE(campoInfo(info, "Page size").startsWith("595.2 x 842 pts")) << info.toStdString();
    EXPECT_EQ(campoInfo(info, "Page rot"), "0");
    const QString fonts = esegui("pdffonts", {pdf()});
    EXPECT_TRUE(fonts.contains("Courier-Bold")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("WinAnsi")) << fonts.toStdString();
    // The viewer gets the full path, and gets it once.
    EXPECT_EQ(aperti, QStringList{pdf()});
}

TEST_F(Report, EmptyTableWritesFileWithoutPagesAndOpensNothing)
{
    // A footer is set to show that it does not make a page by itself when there are no rows.
    qz::PiedeStampa.Rigo[0] = "PIEDE";
    qztest::ScriptedDomande domande;
    EXPECT_FALSE(qz::STAMPA_REPORT("VUOTO", "", 0));
    // The user is told why nothing opens.
    EXPECT_EQ(domande.asked, QStringList{"NESSUNA RIGA DA STAMPARE!"});
    ASSERT_TRUE(QFile::exists(pdf()));
    // poppler refuses to report on a document without pages, so the page
    // tree is read from the (uncompressed) file itself.
    const QByteArray b = pf_.read("QZREP.pdf");
    EXPECT_TRUE(b.startsWith("%PDF-1.3"));
    EXPECT_TRUE(b.contains("/Type /Pages"));
    EXPECT_TRUE(b.contains("/Count 0"));
    // The newline keeps /Type /Pages, the page tree that must be there, from counting as a page.
    EXPECT_FALSE(b.contains("/Type /Page\n"));
    EXPECT_TRUE(b.contains("/Title (VUOTO)"));
    EXPECT_TRUE(b.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(aperti.isEmpty());
}

// Where the dashes line and the four footer lines fall, by number of rows.
TEST_F(Report, LinesFlowFortyToAPage)
{
    struct Caso {
        int righe;
        int pagine;
        int righeUltimaPagina; // report lines on the last page
    };
    // The rows are followed by the dashes and four footer lines, so n rows make n + 5 lines at 40
    // a page. 35 rows give 40 lines and fill one page; 36 give 41, which leaves the last footer
    // line alone on page 2; 80 give 85, so page 3 has 5.
    const Caso casi[] = {{1, 1, 6}, {35, 1, 40}, {36, 2, 1}, {40, 2, 5}, {75, 2, 40}, {80, 3, 5}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.righe);
        // The table and the PDF path are shared by the cases, so the old rows must go before the
        // next ones are added.
        qz::Archivio.DB->execute("DELETE FROM STAMPE");
        const QStringList testi = numerate(c.righe);
        righe(testi);
        // The fifth entry is filled on purpose: four are printed, and its text must not turn up.
        qz::PiedeStampa.Rigo = {"PIEDE A", "PIEDE B", "PIEDE C", "PIEDE D", "MAI STAMPATO"};
        ASSERT_TRUE(qz::STAMPA_REPORT("TOTALI BANCO 1", "INTESTAZIONE", 0));
        ASSERT_EQ(campoInfo(pdfinfo(pdf()), "Pages"), QString::number(c.pagine));

        const QStringList tutte = testi + QStringList{trattini, "PIEDE A", "PIEDE B", "PIEDE C", "PIEDE D"};
        QStringList lette;
        for (int p = 1; p <= c.pagine; ++p) {
            const QStringList l = righePagina(pdf(), p);
            // The least a page can hold is title, header, rule, one body line, rule and page
            // number. Stopping here also keeps the indexes below within the list.
            ASSERT_GE(l.size(), 6);
            EXPECT_EQ(l.at(0), "TOTALI BANCO 1");
            EXPECT_EQ(l.at(1), "INTESTAZIONE");
            EXPECT_EQ(l.at(2), regola);
            EXPECT_EQ(l.at(l.size() - 2), regola);
            EXPECT_EQ(l.last(), QString("Pag. %1").arg(p));
            // Skips the three lines at the top and leaves out the two at the bottom, hence size
            // minus 5.
            const QStringList corpo = l.mid(3, l.size() - 5);
            EXPECT_EQ(corpo.size(), p < c.pagine ? 40 : c.righeUltimaPagina);
            lette += corpo;
        }
        // Joining the bodies of all pages must give back the input, which proves that no line is
        // lost or repeated at a page break.
        EXPECT_EQ(lette, tutte);
        EXPECT_FALSE(lette.contains("MAI STAMPATO"));
    }
}

TEST_F(Report, LinesAreCutTo99AndTitleAndHeaderAreWhole)
{
    // The letters run through the alphabet, so the cut is visible: the 99th character is a U, and
    // one more or one less would differ.
    QString lunga;
    for (int i = 0; i < 150; ++i)
        lunga += QChar('A' + i % 26);
    // Longer than a report line, short enough to stay on the page.
    const QString titolo = "TITOLO " + QString(48, 'T');
    // 13 + 90 = 103 characters, four more than a report line may have, so a header cut like the
    // rows would fail.
    const QString intestazione = "INTESTAZIONE " + QString(90, 'I');
    righe({lunga, "CORTA", "Caffè e perché €"});
    ASSERT_TRUE(qz::STAMPA_REPORT(titolo, intestazione, 0));
    const QStringList l = righePagina(pdf(), 1);
    ASSERT_GE(l.size(), 6);
    EXPECT_EQ(l.at(3), lunga.left(99));
    EXPECT_EQ(l.at(4), "CORTA");
    EXPECT_EQ(l.at(5), "Caffè e perché €");
    EXPECT_EQ(l.at(0), titolo);
    EXPECT_EQ(l.at(1), intestazione);
    // Even beyond the page edge nothing is cut: the drawn strings are whole.
    qz::Archivio.DB->execute("DELETE FROM STAMPE");
    righe({"X"});
    const QString enorme = QString(150, 'W');
    ASSERT_TRUE(qz::STAMPA_REPORT(enorme, enorme, 0));
    // drawn title, drawn header and the document's title
    EXPECT_EQ(pf_.read("QZREP.pdf").count("(" + enorme.toLatin1() + ")"), 3);
}

TEST_F(Report, ElementsStandWhereTheLayoutPutsThem)
{
    // With 40 rows the dashes and footer move to page 2, so page 1 has a row in its first and in
    // its last body place.
    righe(numerate(40, "R"));
    ASSERT_TRUE(qz::STAMPA_REPORT("TITOLO", "INTEST", 0));
    const QList<Parola> parole = parolePagina(pdf(), 1);
    const double altezza = 842.0;
    // Finds the first word equal to the whole text. A missing word fails the test and returns a
    // zero box.
    auto trova = [&](const QString& t) {
        for (const Parola& p : parole)
            if (p.testo == t)
                return p;
        ADD_FAILURE() << "missing " << t.toStdString();
        return Parola{};
    };
    // Baselines sit near the bottom of each box; text starts at 1 cm.
    const Parola prima = trova("0001");
    const Parola ultima = trova("0040");
    // R 0001 is read as two words, so the R that starts the line is the word just before the
    // number.
    const Parola r1 = parole.at(parole.indexOf(prima) - 1);
    EXPECT_NEAR(cm(r1.xMin), 1.0, 0.05);
    // The boxes measure downwards from the top, so height minus yMax is the distance from the
    // bottom edge. From 26.3 to 2.9 cm there are 39 steps, which makes 0.6 cm a line.
    EXPECT_NEAR(cm(altezza - prima.yMax), 26.3, 0.15);
    EXPECT_NEAR(cm(altezza - ultima.yMax), 2.9, 0.15);
    EXPECT_NEAR(cm(altezza - trova("TITOLO").yMax), 28.0, 0.2);
    EXPECT_NEAR(cm(altezza - trova("INTEST").yMax), 27.3, 0.15);
    // The page number ends at 18 cm.
    const Parola numero = trova("1");
    EXPECT_NEAR(cm(numero.xMax), 18.0, 0.05);
    EXPECT_NEAR(cm(altezza - numero.yMax), 1.7, 0.2);
}

TEST_F(Report, TurnedPagesKeepTheLayout)
{
    righe({"RUOTATA"});
    // The third argument turns the page: 1 gives a rotation of 90, while the 0 of the first test
    // gives 0.
    ASSERT_TRUE(qz::STAMPA_REPORT("T", "H", 1));
    EXPECT_EQ(campoInfo(pdfinfo(pdf()), "Page rot"), "90");
}

TEST_F(Report, MissingTableFailsAndOpensNothing)
{
    qz::Archivio.DB->dropTable("STAMPE");
    // A missing table is an error and throws, unlike an empty one, which returns false after a
    // message to the user.
    EXPECT_THROW(qz::STAMPA_REPORT("T", "H", 0), qz::db::Error);
    EXPECT_TRUE(aperti.isEmpty());
}

// A file that cannot be written whole: the reason in Italian, the old report
// as it was, nothing handed to the viewer.
TEST_F(Report, UnwritableFileFailsAndOpensNothing)
{
    // 1500 rows make 1505 lines, 38 pages, so the file passes even the larger limit and fails part
    // of the way through.
    righe(numerate(1500));
    const struct {
        const char* nome;
        rlim_t limite; // 0: a folder where the file should go
        const char* motivo;
    } casi[] = {
        {"folder", 0, "Al posto del file c'e' una cartella"},
        {"size limit below one buffer", 4096, "Spazio su disco insufficiente"},
        {"size limit after some buffers", 49152, "Spazio su disco insufficiente"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The case before may have left a file or an empty folder at this path. Each call removes
        // its own kind and leaves the other alone, so one of the two clears it.
        QFile::remove(pdf());
        QDir().rmdir(pdf());
        if (c.limite)
            pf_.write("QZREP.pdf", "%PDF-1.3 il report di prima");
        else
            QDir().mkdir(pdf());
        QString motivo;
        {
            // The limit lives in this inner block, so it ends before the checks. The optional is
            // left empty for the folder case, which must fail without a limit.
            std::optional<qztest::FileSizeLimit> limite;
            if (c.limite)
                limite.emplace(c.limite);
            // If nothing is thrown the reason stays empty and the check for its text fails, so a
            // success that should not happen is noticed too.
            try {
                qz::STAMPA_REPORT("T", "H", 0);
            } catch (const qz::db::Error& e) {
                motivo = e.testo();
            }
        }
        EXPECT_TRUE(motivo.contains(QString::fromLatin1(c.motivo))) << motivo.toStdString();
        EXPECT_FALSE(motivo.contains("Errore PDF")) << motivo.toStdString();
        EXPECT_TRUE(aperti.isEmpty());
        if (c.limite) {
            // The old report must be there byte for byte, so a failed print may not shorten or
            // overwrite it.
            EXPECT_EQ(pf_.read("QZREP.pdf"), QByteArray("%PDF-1.3 il report di prima"));
        }
    }
}

} // namespace
