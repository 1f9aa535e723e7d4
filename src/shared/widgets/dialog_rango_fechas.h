#pragma once
// The date-range picker of the period filter.

#include "core/util/filtro_periodo.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace qx {

// The date-range picker: a calendar whose first click picks the start and second the
// end, between `primero` and `ultimo`, with "Cancelar" and "Aceptar".
class DialogRangoFechas : public DialogRedondeado {
    Q_OBJECT
public:
    DialogRangoFechas(QDate primero, QDate ultimo, std::optional<RangoDias> actual,
                      QWidget *parent = nullptr);

    static QCoro::Task<std::optional<RangoDias>> elegir(QWidget *padre, QDate primero, QDate ultimo,
                                                        std::optional<RangoDias> actual);

    std::optional<RangoDias> rango() const;
    // A click on a day, as the calendar gives it.
    void pulsarDia(const QDate &dia);
    QCalendarWidget *calendario() const { return calendario_; }
    QPushButton *botonAceptar() const { return aceptar_; }
    QPushButton *botonCancelar() const { return cancelar_; }

private:
    void refrescar();

    QDate inicio_, fin_;
    QCalendarWidget *calendario_;
    QLabel *texto_;
    QPushButton *aceptar_;
    QPushButton *cancelar_;
};

}  // namespace qx
