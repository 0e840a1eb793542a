#pragma once
// The info bar at the bottom of the main window.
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

signals:
    void premuto(int indice);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::array<QToolButton*, 6> binfo_{};
    std::array<QLabel*, 3> etichette_{};
    QList<QPair<QPoint, QString>> testi_;
};

} // namespace qz
