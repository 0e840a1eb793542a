#pragma once
// "CATEGORIE MERCEOLOGICHE": the current counter's product categories
// (CATEGORIE_), a number and a description each. The window keeps no record
// of its own: every button first copies the window into Scheda.Id and
// Scheda.D(1), which the sheet editors share.
#include <array>
#include <cstdint>

#include "clsdigit2txt.h"
#include "finestra_plu_base.h"
#include "fuoco.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qz {

class F_MERCEOLIGICI : public FinestraPluBase {
    Q_OBJECT
public:
    explicit F_MERCEOLIGICI(QWidget* parent = nullptr);
    ~F_MERCEOLIGICI() override;

    // Controls, for the tests: TXT(0) number, TXT(2) description.
    QLineEdit* TXT(int i) const { return i == 0 ? txt0_ : txt2_; }
    QLabel* LBL0() const { return lbl0_; }
    QPushButton* BT(int i) const { return bt_.at(size_t(i)); }
    // The list while it is open, else null.
    QTableWidget* LISTA() const { return lista_; }

    bool FlgNuovo() const { return flgNuovo_; }
    bool CategoriaMostrata() const { return mostrata_; }
    int NumCategorie() const { return numCategorie_; }

    // Confirms the number in TXT(0), as Enter does.
    void confermaCodice();
    // A double click on list row `riga` (0-based).
    void doppioClicLista(int riga);
    // The first number without a row, 1 up to 30000; 0 when all are taken.
    static int32_t TROVA_CODICE_MERCEOLOGICO();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void comando(int i);
    void salva();
    void salvaDuplica();
    // Saves the category shown and counts again; false (said to the user)
    // when no confirmed number is shown.
    bool salvaMostrato();
    void elimina();
    void lista();
    void chiudiLista();
    void pulisci();
    void mostraModo(bool mostrata);
    void contaCategorie();
    // Counts again when the current counter is not the one last counted.
    void contaSeAltroBanco();
    bool SALVA_MERCEOLOGICO();
    void leggiFinestra();
    // A number typed over the loaded one (or with nothing loaded) that was
    // never confirmed: the save buttons refuse it.
    bool codiceNonConfermato() const;
    void errore(const QString& testo);
    // True while the current counter is the one the window loaded from;
    // otherwise, after telling the user, the window starts again on the
    // current counter and nothing may be written.
    bool stessoBanco();

    QLabel* lbl0_ = nullptr;
    QLineEdit* txt0_ = nullptr;
    QLineEdit* txt2_ = nullptr;
    std::array<QPushButton*, 5> bt_{};
    QTableWidget* lista_ = nullptr;

    ClsDigit2Txt numero_;
    bool flgNuovo_ = false;
    bool mostrata_ = false;
    int numCategorie_ = 0;
    // The number last confirmed (or given to a copy): the row a save writes.
    int32_t caricato_ = 0;
    // The counter of the category shown, the list and the count.
    int16_t banco_ = 0;
    int16_t bancoContato_ = -1;
    FuocoFinestra fuoco_;   // the boxes' focus mark
};

} // namespace qz
