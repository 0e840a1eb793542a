// The sums of the totals windows over 2,000 rows: the window's grand total
// and the report's footers equal the sum of the rows as printed, to the cent
// and the gram, in both views of the stored totals and on both pages of the
// partial totals.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "db.h"
#include "f_parziali.h"
#include "f_totali.h"
#include "helper_archivio.h"
#include "helper_totali.h"
#include "report.h"
#include "state.h"
#include "totali_comune.h"
#include "vb.h"

using namespace qztest;

namespace {

constexpr int kRighe = 2000;

// A column of the list as whole hundredths (or grams, or units), summed.
qint64 sommaColonna(const QTreeWidget* lista, int c)
{
    qint64 s = 0;
    for (const QString& t : colonna(lista, c)) {
        QString cifre = t;
        cifre.remove(QLatin1Char(','));
        bool ok = false;
        s += cifre.toLongLong(&ok);
        EXPECT_TRUE(ok) << t.toStdString();
    }
    return s;
}

// The figure of a footer line ("TOTALE   EURO      34,75" -> "34,75").
std::string cifraPiede(int rigo)
{
    return qz::PiedeStampa.Rigo[rigo].split(u' ', Qt::SkipEmptyParts).last().toStdString();
}

std::string euro(qint64 centesimi)
{
    return qz::Format(static_cast<double>(centesimi) / 100.0, QStringLiteral("#0.00")).toStdString();
}
std::string kg(qint64 grammi)
{
    return qz::Format(static_cast<double>(grammi) / 1000.0, QStringLiteral("#0.000")).toStdString();
}
std::string unita(qint64 n) { return std::to_string(n); }

class SommeLunghe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        qz::setApriReport([](const QString&) {});
        qz::db::Transaction t(*qz::Archivio.DB);
        // Amounts of a few thousand euros with every pattern of cents, as a
        // busy counter collects over a season.
        for (int i = 0; i < kRighe; ++i) {
            const double vendite = (100000 + (i * 7919) % 300000 + i % 97) / 100.0;
            const double storni = (i * 31 % 5000) / 100.0, sconti = (i * 17 % 3000) / 100.0;
            const double qta = (1000 + (i * 104729) % 99000) / 1000.0;
            inserisciPlu("VENDPLU", {i + 1, QStringLiteral("ARTICOLO %1").arg(i + 1), "01/02/2026", 1, qta, 3,
                                     vendite, 1, storni, 1, sconti});
            inserisciPlu("VENDPLUTEMP", {i + 1, QStringLiteral("ARTICOLO %1").arg(i + 1), {}, 0, qta, 3, vendite, 1,
                                         storni, 1, sconti});
            inserisciOp("VENDOP", {i + 1, "OPERATORE", "01/02/2026", 1, 3.0 + i % 50, vendite, 1, 0.5, 1, storni,
                                   1, sconti});
            inserisciOp("VENDOPTEMP", {i + 1, "OPERATORE", {}, 0, 3.0 + i % 50, vendite, 1, 0.5, 1, storni, 1,
                                       sconti});
        }
        t.commit();
    }
    void TearDown() override { qz::setApriReport({}); }

    ArchivioProva db;
};

} // namespace

TEST_F(SommeLunghe, StoredTotalsMatchTheRowsToTheCentAndTheGram)
{
    for (const int16_t vista : {qz::VISTA_PLU, qz::VISTA_OPERATORI}) {
        qz::FiltroTotali.Tipo = vista;
        auto w = std::make_unique<qz::F_TOTALI>();
        w->show();
        ASSERT_TRUE(attendiFinche([&] { return w->caricamenti() >= 1; }));
        ASSERT_EQ(w->LISTA()->topLevelItemCount(), kRighe);
        const bool plu = vista == qz::VISTA_PLU;
        const qint64 netto = sommaColonna(w->LISTA(), plu ? 5 : 4);
        EXPECT_EQ(w->LBL_TOTG()->text().toStdString(), euro(netto)) << vista;
        w->BT(1)->click();
        EXPECT_EQ(cifraPiede(1), euro(netto)) << vista;
        const qint64 primo = sommaColonna(w->LISTA(), 3);   // kg or operations
        EXPECT_EQ(cifraPiede(0), plu ? kg(primo) : unita(primo));
        EXPECT_EQ(cifraPiede(2), euro(sommaColonna(w->LISTA(), plu ? 7 : 8)));
        EXPECT_EQ(cifraPiede(3), euro(sommaColonna(w->LISTA(), plu ? 9 : 10)));
    }
}

TEST_F(SommeLunghe, PartialTotalsMatchTheRowsToTheCentAndTheGram)
{
    auto w = std::make_unique<qz::F_PARZIALI>();
    w->show();
    ASSERT_TRUE(attendiFinche([&] { return w->caricamenti() >= 2; }));
    for (int pagina : {0, 1}) {
        const QTreeWidget* l = w->LISTA(pagina);
        ASSERT_EQ(l->topLevelItemCount(), kRighe);
        const bool plu = pagina == 0;
        EXPECT_EQ(w->LBL_TOTG(pagina)->text().toStdString(), euro(sommaColonna(l, plu ? 4 : 3)));
        w->SSTab1()->setCurrentIndex(pagina);
        w->BT(0)->click();
        EXPECT_EQ(cifraPiede(0), plu ? kg(sommaColonna(l, 2)) : unita(sommaColonna(l, 2)));
        EXPECT_EQ(cifraPiede(1), euro(sommaColonna(l, plu ? 4 : 3)));
        EXPECT_EQ(cifraPiede(2), euro(sommaColonna(l, plu ? 6 : 7)));
        EXPECT_EQ(cifraPiede(3), euro(sommaColonna(l, plu ? 8 : 9)));
    }
}
