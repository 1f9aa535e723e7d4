-- A workshop job (a repair or a customer order) lets go of the ticket that charged it
-- (ticket_id cleared or replaced) only once that ticket has been refunded: a rectifying
-- ticket of the same company names it (ticket_rectificado_id). Without this, clearing
-- the link by hand would let the job be charged again, with a second tax record for one
-- job. The program clears it itself after a refund (and the sign-in pass after a stop);
-- the embedded engine keeps the same rule with triggers of its own
-- (src/core/backend/sqlite/sqlite_rpc_cobro.cpp). Safe to run again.

CREATE OR REPLACE FUNCTION public._qx_taller_suelto_solo_reembolsado()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  IF OLD.ticket_id IS NOT NULL AND NEW.ticket_id IS DISTINCT FROM OLD.ticket_id
     AND NOT EXISTS (SELECT 1
                       FROM public.tickets t
                      WHERE t.empresa_id = OLD.empresa_id
                        AND t.ticket_rectificado_id = OLD.ticket_id) THEN
    RAISE EXCEPTION '%', CASE WHEN TG_TABLE_NAME = 'reparaciones'
                              THEN 'La reparación está cobrada por un ticket que no se ha devuelto'
                              ELSE 'El pedido está cobrado por un ticket que no se ha devuelto' END
      USING ERRCODE = 'P0001';
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_taller_suelto_solo_reembolsado() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_taller_suelto_solo_reembolsado ON public.reparaciones;
CREATE TRIGGER _qx_taller_suelto_solo_reembolsado BEFORE UPDATE OF ticket_id ON public.reparaciones
  FOR EACH ROW EXECUTE FUNCTION public._qx_taller_suelto_solo_reembolsado();

DROP TRIGGER IF EXISTS _qx_taller_suelto_solo_reembolsado ON public.pedidos_citas;
CREATE TRIGGER _qx_taller_suelto_solo_reembolsado BEFORE UPDATE OF ticket_id ON public.pedidos_citas
  FOR EACH ROW EXECUTE FUNCTION public._qx_taller_suelto_solo_reembolsado();
