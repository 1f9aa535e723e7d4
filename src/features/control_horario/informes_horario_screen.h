#pragma once
// "/control-horario/informes": the hours report, behind the administrator PIN. The
// worked periods of the last ten records, this week, this month or chosen days, for
// all employees or one, with each period's duration, the hours per name, the total,
// and the export of the list as an Excel workbook.
//
// Periods are whole local days: from 00:00 of the first day to 00:00 of the day after
// the last (excluded). A period without a readable entry time is listed as invalid and
// counted nowhere. Wrong administrator PINs are logged and slowed down (the session's
// LimiteIntentosPin). When loads overlap, the last one started is the one shown.

#include "sesion/contexto_app.h"
#include "shared/models/fichaje.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class PinEntryWidget;

class InformesHorarioScreen : public QWidget {
    Q_OBJECT
public:
    explicit InformesHorarioScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~InformesHorarioScreen() override;

    bool acceso() const { return acceso_; }
    PinEntryWidget *pad() const { return pad_; }
    bool cargando() const { return cargando_; }
    PeriodoHorario periodo() const { return periodo_; }
    const std::vector<Fichaje> &filas() const { return filas_; }
    QPushButton *botonExcel() const { return excel_; }
    QString textoResumen() const;
    QString textoTotal() const;
    QString textoRango() const;
    // The texts of the shown rows: date, name, times and duration, joined by "|".
    QStringList textosFilas() const;
    QStringList chipsEmpleados() const;

    void elegirPeriodo(PeriodoHorario periodo);
    void elegirEmpleado(std::optional<std::string> empleadoId);
    void elegirFechas(std::optional<QDate> desde, std::optional<QDate> hasta);
    void exportarExcel();

    // The workbooks go to the user's documents (Quexal), unless told otherwise; each one
    // written is announced with its path and the way to its folder, and not opened.
    void setCarpetaExportacion(QString carpeta) { carpeta_ = std::move(carpeta); }
    const QString &carpetaExportacion() const { return carpeta_; }
    QString ultimoExportado() const { return ultimoExportado_; }

    // The local day of "now" (today at 00:00 is its start).
    static QDate hoy();

private:
    QWidget *construirBloqueo();
    QWidget *construirInforme();
    QWidget *construirFiltros();
    QWidget *construirResumen();
    QWidget *construirLista();
    void alAcceder();
    QCoro::Task<bool> verificar(QString pin);
    void cargar();
    QCoro::Task<void> cargarTarea(int generacion);
    QCoro::Task<void> elegirFechaTarea(bool desde);
    void refrescarFiltros();
    void refrescarEmpleados();
    void refrescarLista();

    ContextoApp &app_;
    bool acceso_ = false;
    PeriodoHorario periodo_ = PeriodoHorario::ultimos10;
    std::optional<std::string> empleado_;
    std::optional<QDate> desde_;
    std::optional<QDate> hasta_;
    bool cargando_ = false;
    bool exportando_ = false;
    int generacion_ = 0;
    std::vector<Fichaje> filas_;
    QString carpeta_;
    QString ultimoExportado_;

    std::shared_ptr<void> observacion_;
    QPropertyNotifier subEmpleados_;

    QStackedWidget *pila_;
    PinEntryWidget *pad_ = nullptr;
    QPushButton *excel_;
    QHBoxLayout *chipsPeriodo_;
    QWidget *fechas_;
    QPushButton *botonDesde_;
    QPushButton *botonHasta_;
    QWidget *filaEmpleados_;
    QHBoxLayout *chipsEmpleados_;
    QLabel *rango_;
    QFrame *resumen_;
    QLabel *resumenTexto_;
    QLabel *resumenTotal_;
    QLabel *resumenInvalidos_;
    QStackedWidget *listaPila_;
    QVBoxLayout *lista_;
};

}  // namespace qx
