// The PLU windows inside the real main window, driven with the mouse: the
// result list and its print, the save checks of the article editor, and a
// change of counter under each window that holds a counter's rows.
#include "test_plu_comune.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>

#include "banchi.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "plu.h"
#include "registra_plu.h"
#include "registra_plu2.h"
#include "report.h"

using namespace plutest;
using qz::Plu;

namespace {

class PluMdi : public ProgrammaPlu {
protected:
    void SetUp() override
    {
        ProgrammaPlu::SetUp();
        registrate << qz::Finestra::F_MERCEOLIGICI << qz::Finestra::F_VELOCE;
        qz::REGISTRA_PLU();
        qz::REGISTRA_PLU2();
        qz::setApriReport([this](const QString& percorso) { aperti << percorso; });
        principale();
    }
    void TearDown() override
    {
        qz::setApriReport({});
        Plu::setApriTrasmissione({});
        qz::F_VELOCE::setApriTrasmissione({});
        ProgrammaPlu::TearDown();
    }

    static QVariant valore(const QString& sql, const QVariantList& p = {})
    {
        return qz::Archivio.DB->scalar(sql, p);
    }
    static void esegui(const QString& sql, const QVariantList& p = {}) { qz::Archivio.DB->execute(sql, p); }
    static void articolo(int banco, int cod, const QString& nome, double prezzo, int variato = 0)
    {
        esegui(QStringLiteral("INSERT INTO PLU_%1 (Cod, Descrizione1, Prezzo, FlgPrezzo, CodMer, Reparto, "
                              "FlgVariato, CampiModificati) VALUES (?, ?, ?, 1, 2, 1, ?, ?)")
                   .arg(qz::suffissoBanco(int16_t(banco))),
               {cod, nome, prezzo, variato, QString(30, variato ? u'1' : u'0')});
    }
    // Counter 2 with its tables and one scale.
    static void secondoBanco()
    {
        esegui("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01) VALUES (2, 'DUE', 2)");
        qz::CREA_TABELLE_BANCO(2);
        esegui("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (2, 2, 1, 1001, '127.0.0.1')");
    }
    // Every row of a counter's table, as text: what must not change.
    static QStringList righe(const QString& tabella)
    {
        QStringList r;
        for (const QVariantList& v : qz::Archivio.DB->select(QStringLiteral("SELECT * FROM %1").arg(tabella))) {
            QStringList c;
            for (const QVariant& x : v)
                c << x.toString();
            r << c.join(u'|');
        }
        return r;
    }

    template <class W> W* apri(qz::Finestra f)
    {
        auto* w = qobject_cast<W*>(m->mostra(f));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    Plu* editor()
    {
        Plu* p = apri<Plu>(qz::Finestra::Plu);
        EXPECT_TRUE(qztest::attendiFinche([&] { return p->focusWidget() == p->TXT(0); }));
        return p;
    }
    // Types a code and Enter, as the user opens an article.
    static void carica(Plu* p, int cod)
    {
        clic(p->TXT(0));
        QTest::keyClicks(p->TXT(0), QString::number(cod));
        QTest::keyClick(p->TXT(0), Qt::Key_Return);
    }

    QStringList aperti;
};

QString pdfTesto(const QString& percorso)
{
    QProcess p;
    p.start("pdftotext", {"-layout", percorso, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PluMdi, StampaAndListaWorkWithTheMouse)
{
    articolo(1, 7, "MELE", 1.5);
    articolo(1, 12, "PERE", 2.25);
    articolo(1, 20, "FICHI", 3);
    Plu* p = editor();

    clic(p->BT(7));  // Lista
    ASSERT_NE(p->LISTA(), nullptr);
    EXPECT_EQ(p->LISTA()->topLevelItemCount(), 3);
    clic(p->CmdSTAMPA());
    ASSERT_EQ(aperti.size(), 1) << "the print did not run";
    EXPECT_EQ(aperti[0], qz::reportPath());
    const QString testo = pdfTesto(qz::reportPath());
    EXPECT_TRUE(testo.contains("LISTA DEI PLU")) << testo.toStdString();
    const QStringList stampate = testo.split(u'\n').filter(QRegularExpression("^\\s*(7|12|20)\\s+[A-Z]+\\s"));
    ASSERT_EQ(stampate.size(), 3) << testo.toStdString();
    EXPECT_TRUE(stampate[0].contains(QRegularExpression("^\\s*7\\s+MELE\\s+1,50\\s")));
    EXPECT_TRUE(stampate[1].contains(QRegularExpression("^\\s*12\\s+PERE\\s+2,25\\s")));
    EXPECT_TRUE(stampate[2].contains(QRegularExpression("^\\s*20\\s+FICHI\\s+3,00\\s")));
    ASSERT_NE(p->LISTA(), nullptr) << "the print leaves the list open";

    // "Lista" pressed again closes it, and stays closed.
    clic(p->BT(7));
    EXPECT_EQ(p->LISTA(), nullptr);
    EXPECT_FALSE(p->FlgLista());
    EXPECT_FALSE(p->CmdSTAMPA()->isVisible());

    // A click into a field, coming from the list, still closes it.
    clic(p->BT(7));
    ASSERT_NE(p->LISTA(), nullptr);
    clic(p->LISTA()->viewport());
    clic(p->TXT(1));
    EXPECT_EQ(p->LISTA(), nullptr);
}

TEST_F(PluMdi, TheCategoryListOpensAndClosesWithTheMouse)
{
    esegui("INSERT INTO CATEGORIE_001 (Id, Descrizione) VALUES (3, 'FRUTTA')");
    auto* c = apri<qz::F_MERCEOLIGICI>(qz::Finestra::F_MERCEOLIGICI);
    ASSERT_TRUE(qztest::attendiFinche([&] { return c->focusWidget() == c->TXT(0); }));
    clic(c->BT(4));
    ASSERT_NE(c->LISTA(), nullptr);
    EXPECT_EQ(c->LISTA()->rowCount(), 1);
    clic(c->TXT(0));
    EXPECT_NE(c->LISTA(), nullptr) << "a click into the number box leaves the list";
    clic(c->BT(4));
    EXPECT_EQ(c->LISTA(), nullptr);
}

} // namespace
