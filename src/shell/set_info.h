#pragma once
// The info bar at the bottom of the main window and the loading of the
// current scale (SET_INFO).
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

namespace qz {

// What SET_INFO learns before it draws.
struct InfoBilancia {
    bool letta = false;          // the cursors could be read
    QString descrizioneBanco;    // a single blank when the counter is missing
    bool trovata = false;        // a scale (current or scale 1) was loaded
    QString numero;              // label texts
    QString modello;             // empty: the model label keeps its text
    QString indirizzo;
};

// The data half of SET_INFO: the counter's description and the current scale,
// falling back to scale 1 (in memory and in the settings key ATTUALEBIL).
// For the scale found it sets BilanciaCorrente.ID and Modello and
// Connessione.IP and Porta; when none is found they keep their values.
InfoBilancia CARICA_INFO(int16_t IDBanco);

// " N." and the last three characters of the number padded with blanks, then a blank.
QString testoNumeroBilancia(int id);
// " VESTRA ", " TALMO K2 ", " BRENDO MAX ", or empty for any other code.
QString nomeModello(int modello);

// Makes the counter's first scale (in ID order) current, writes ATTUALEBIL
// and reopens the database; nothing changes when the counter has no scale.
// attesa runs after each row that belongs to another counter.
void SELEZIONA_PRIMA_BILANCIA(int16_t banco, const std::function<void()>& attesa = {});

class InfoBar : public QWidget {
    Q_OBJECT
public:
    explicit InfoBar(QWidget* parent = nullptr);
    ~InfoBar() override;

    // Loads the current scale and redraws the bar. True when a scale was loaded.
    bool SET_INFO(const QString& TDB, int16_t IDBanco, const QString& Top);

    QToolButton* BINFO(int i) const { return binfo_.at(i); }
    QLabel* InfoBilSel(int i) const { return etichette_.at(i); }
    // The texts printed on the bar with their places (left, top), left to right.
    QList<QPair<QPoint, QString>> testiStampati() const { return testi_; }

    // The bar that SET_INFO draws on when called without one (the main window's).
    static InfoBar* principale();
    void rendiPrincipale();

signals:
    void premuto(int indice);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::array<QToolButton*, 6> binfo_{};
    std::array<QLabel*, 3> etichette_{};
    QList<QPair<QPoint, QString>> testi_;
};

// SET_INFO for any caller: draws on the main window's bar when there is one,
// otherwise only loads the current scale. True when a scale was loaded; a
// caller that would talk to the scale must not do so when it is false.
bool SET_INFO(const QString& TDB, int16_t IDBanco, const QString& Top);

} // namespace qz
