#pragma once
// What the scale editor's tests share: a real database (counter 1, scale 1)
// in a temporary program folder, scales of the tests' own, the editor
// opened offscreen and waits that let its timers run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <ostream>

#include "bilancia.h"
#include "database.h"
#include "db.h"
#include "fbil.h"
#include "helper_archivio.h"
#include "ini.h"
#include "state.h"

// Readable texts in the failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace fbiltest {

inline QString nn(int i) { return QString::number(i).rightJustified(2, u'0'); }

class FbilProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        qz::Setting.FLG_DISABLE_CHECKIP = false;
        qz::Connessione = qz::ConnessioneT{};
        qz::BilanciaCorrente = qz::BilanciaCorrenteT{};
        qz::StatoProgramma.BANCO = 1;
        qz::StatoProgramma.ATTUALEBIL = 1;
        db.domande.asked.clear();
    }

    // A scale row with the given columns on top of its key.
    void aggiungiBilancia(int id, int banco, const QString& ip, int porta = 1001, int modello = 1,
                          const QVariantMap& altro = {})
    {
        QVariantMap v{{"ID", id}, {"NBanco", banco}, {"Modello", modello}, {"IP", ip}, {"Porta", porta}};
        for (auto it = altro.cbegin(); it != altro.cend(); ++it)
            v.insert(it.key(), it.value());
        db.inserisci(QStringLiteral("BILANCE"), v);
    }
    QVariant colonna(int id, const QString& nome) const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM BILANCE WHERE ID = ?").arg(nome), {id});
    }
    bool esiste(int id) const { return colonna(id, QStringLiteral("ID")).isValid(); }
    QVariant slotBanco(int banco, int slot) const
    {
        return qz::Archivio.DB->scalar(
            QStringLiteral("SELECT IDBIL%1 FROM BANCHI WHERE IdBanco = ?").arg(nn(slot)), {banco});
    }
    void aggiungiBanco(int banco, const QVariantMap& slot = {})
    {
        QVariantMap v{{"IdBanco", banco}, {"Descrizione", QStringLiteral("BANCO %1").arg(banco)}};
        for (int i = 1; i <= 8; ++i)
            v.insert(QStringLiteral("IDBIL") + nn(i), 0);
        for (auto it = slot.cbegin(); it != slot.cend(); ++it)
            v.insert(it.key(), it.value());
        db.inserisci(QStringLiteral("BANCHI"), v);
    }
    bool haImmagine(int id) const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM IMGBIL WHERE Cod = ?"), {id}).toInt() == 1;
    }

    // The editor, shown offscreen, after its first display.
    std::unique_ptr<qz::FBIL> apri()
    {
        auto w = std::make_unique<qz::FBIL>();
        w->show();
        qz::FBIL* p = w.get();
        qztest::attendiFinche([p] { return p->pronta(); });
        return w;
    }
    static void tasto(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }
    static void digita(QWidget* w, const QString& testo) { QTest::keyClicks(w, testo); }
    // Types a scale number and confirms it with Enter.
    static void conferma(qz::FBIL& w, int numero)
    {
        tasto(w.TXT(0), Qt::Key_Backspace);
        digita(w.TXT(0), QString::number(numero));
        tasto(w.TXT(0), Qt::Key_Return);
    }

    qztest::ArchivioProva db;
};

} // namespace fbiltest
