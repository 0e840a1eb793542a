#pragma once
// The stored totals window: the rows of VENDPLU (PLU view) or VENDOP
// (operator view) that the reception window saved, filtered by PLU code,
// counter or operator number and day, with the net amount of each row and
// the grand total; print, CSV export and the emptying of the view's table.
//
// The view is taken from FiltroTotali.Tipo when the window is made and kept
// until it closes: the window never acts on one table while it shows the
// other.
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace qz {

class F_TOTALI : public QWidget {
    Q_OBJECT
public:
    explicit F_TOTALI(QWidget* parent = nullptr);
    ~F_TOTALI() override;

    int16_t vista() const { return vista_; }

    QTreeWidget* LISTA() const { return lista_; }
    QLineEdit* TXT(int i) const { return txt_.at(static_cast<size_t>(i)); }
    QLabel* ETI(int i) const { return eti_.at(static_cast<size_t>(i)); }
    QPushButton* BT(int i) const { return bt_.at(static_cast<size_t>(i)); }
    QLabel* LBL_TOTG() const { return lblTotg_; }
    QTabWidget* SSTab1() const { return tab_; }

    // The running sums of the last query (of the figures as the rows show them).
    struct Somme {
        double netto = 0, qta = 0, storni = 0, sconti = 0, operazioni = 0;
    };
    const Somme& somme() const { return somme_; }

    // Queries finished since the window was made (the first runs just
    // after the window is shown).
    int caricamenti() const { return caricamenti_; }
    // A fill, print or export is under way (the buttons wait for it).
    bool occupato() const { return occupato_ > 0; }

    // The button array's one handler: 0 Ricalcola, 1 Stampa, 2 Cancella
    // Venduto, 3 Esci, 4 Esporta.
    void clickBT(int indice);

    void CALCOLA_TOTALI();
    void STAMPA_TOTALI_PLU();
    void STAMPA_TOTALI_OPERATORI();
    // The CSV writers; without a path TotaliPLU.csv / TotaliOP.csv in the
    // program folder.
    void ESPORTA_CSV_PLU(const QString& percorso);
    void ESPORTA_CSV_OPERATORI(const QString& percorso);

private:
    class Lavoro;
    void leggiFiltri();
    void azzeraFiltri();
    void cancellaVenduto();
    void esporta();
    void preparaLista();
    bool riempi(const QList<QList<QVariant>>& righe);
    void statoPulsanti();

    int16_t vista_ = 1;
    std::array<QLineEdit*, 3> txt_{};
    std::array<QLabel*, 3> eti_{};
    std::array<QPushButton*, 5> bt_{};
    QTabWidget* tab_ = nullptr;
    QTreeWidget* lista_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* lblTotg_ = nullptr;
    Somme somme_;
    int caricamenti_ = 0;
    int occupato_ = 0;
};

} // namespace qz
