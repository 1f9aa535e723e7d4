#pragma once
// The period filter of the lists and reports, as shown: the four kind chips ("Por mes",
// "Por trimestre", "Por año", "Fechas") and, by kind, the year dropdown with twelve
// month chips, with "T1"…"T4", alone, or the chosen date range. The state is a
// FiltroPeriodo (core/util/filtro_periodo.h); the screen loads its rows when `cambiado` fires
// and gives the years offered with fijarAnios.
//
// Also here: the series group ("Todas", "Serie …") and the
// labelled filter group (a tinted box with a left bar and a caption such as "PERÍODO").

#include "core/util/filtro_periodo.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/dialog_rango_fechas.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCalendarWidget;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace qx {

class FiltroPeriodoWidget : public QWidget {
    Q_OBJECT
public:
    // Shows the range picker: first and last selectable day and the range held; none
    // when the user cancels.
    using SelectorRango = std::function<QCoro::Task<std::optional<RangoDias>>(
        QWidget *padre, QDate primero, QDate ultimo, std::optional<RangoDias> actual)>;

    // Starts as a screen does: this month of this year (by the program's clock).
    explicit FiltroPeriodoWidget(QWidget *parent = nullptr);

    const FiltroPeriodo &filtro() const { return filtro_; }
    // The colour of the chosen chips (the theme's accent by default), for a screen whose
    // own colour marks its area.
    void fijarColor(const QColor &acento);
    // A colour for each row: the kinds, the months and the quarters.
    void fijarColores(const QColor &tipos, const QColor &meses, const QColor &trimestres);
    // The years offered (newest first), as read by the screen.
    void fijarAnios(std::vector<int> anios);
    // Replaces the range picker (tests); by default DialogRangoFechas::elegir.
    void fijarSelectorRango(SelectorRango selector) { selector_ = std::move(selector); }

    QAbstractButton *chipTipo(TipoPeriodo tipo) const { return chipsTipo_.at(tipo); }
    QAbstractButton *chipMes(int mes) const { return chipsMes_.at(size_t(mes - 1)); }
    QAbstractButton *chipTrimestre(int t) const { return chipsTrimestre_.at(size_t(t - 1)); }
    QComboBox *desplegableAnio() const { return anio_; }
    QLabel *etiquetaRango() const { return rango_; }
    // True while the range picker is open.

Q_SIGNALS:
    // The period changed: the screen reloads its rows.
    void cambiado();

private:
    QCoro::Task<void> elegirFechas();
    void refrescar();
    void refrescarAnios();

    FiltroPeriodo filtro_;
    SelectorRango selector_;
    bool eligiendo_ = false;
    std::map<TipoPeriodo, QAbstractButton *> chipsTipo_;
    std::vector<QAbstractButton *> chipsMes_;
    std::vector<QAbstractButton *> chipsTrimestre_;
    QComboBox *anio_ = nullptr;
    QWidget *filaMeses_ = nullptr;
    QWidget *filaTrimestres_ = nullptr;
    QWidget *filaRango_ = nullptr;
    QLabel *rango_ = nullptr;
};

// The series chips: "Todas" (no series) and "Serie " + each series, shown only when at
// least two series are known.
class GrupoSeries : public QWidget {
    Q_OBJECT
public:
    explicit GrupoSeries(QWidget *parent = nullptr);
    void fijarSeries(std::vector<QString> series);
    const std::optional<QString> &serie() const { return serie_; }
    // The chips in order, "Todas" first.
    std::vector<QAbstractButton *> chips() const;

Q_SIGNALS:
    // A choice was made: the screen reloads.
    void cambiada();

private:
    void elegir(std::optional<QString> serie);

    std::vector<QString> series_;
    std::optional<QString> serie_;
    QHBoxLayout *fila_;
    QButtonGroup *grupo_;
};

// A full-width box tinted with `color` at 5 %, a left bar 3 wide in it, rounded right
// corners (8), the caption above the content in 9-point heavy letters spaced 0.9, in the
// colour at 75 %.
class GrupoFiltro : public QWidget {
public:
    GrupoFiltro(const QString &titulo, const QColor &color, QWidget *contenido,
                QWidget *parent = nullptr);
    QLabel *titulo() const { return titulo_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    QLabel *titulo_;
};

}  // namespace qx
