-- Creating a chaptered budget, with the same contract as the embedded engine's
-- (sqlite_rpc_numeracion.cpp):
--   crear_presupuesto_capitulado(p_empresa_id, p_presupuesto)
--       numbers the budget (consumir_numero_presupuesto, keyed by its id) and stores it
--       in one transaction: a failed insert takes no number. A budget the company
--       already has under that id (an earlier call whose answer was lost) is answered as
--       stored, with nothing taken; an id another company uses is a unique violation
--       (23505). Answers the stored row as JSON.
-- Errors as consumir_numero_presupuesto: 23502 for a missing company, 42501 for another
-- company's. Safe to run again.

CREATE OR REPLACE FUNCTION public.crear_presupuesto_capitulado(
  p_empresa_id uuid DEFAULT NULL, p_presupuesto jsonb DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_id uuid;
  v_fila public.presupuestos_capitulados;
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_presupuesto IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_presupuesto' USING ERRCODE = '23502';
  END IF;
  IF jsonb_typeof(p_presupuesto) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'p_presupuesto debe ser un objeto JSON' USING ERRCODE = '22P02';
  END IF;
  v_id := (p_presupuesto ->> 'id')::uuid;
  IF v_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro id' USING ERRCODE = '23502';
  END IF;
  -- The company check is consumir_numero_presupuesto's; it is made before anything is
  -- read so that another company's budget is never answered.
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'No se pueden crear presupuestos de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;

  SELECT * INTO v_fila FROM public.presupuestos_capitulados p
   WHERE p.id = v_id AND p.empresa_id = p_empresa_id;
  IF FOUND THEN
    RETURN to_jsonb(v_fila);
  END IF;

  v_fila := jsonb_populate_record(NULL::public.presupuestos_capitulados, p_presupuesto);
  v_fila.id := v_id;
  v_fila.empresa_id := p_empresa_id;
  v_fila.numero := public.consumir_numero_presupuesto(p_empresa_id, v_id);
  v_fila.estado := coalesce(v_fila.estado, 'borrador');
  v_fila.capitulos := coalesce(v_fila.capitulos, '[]'::jsonb);
  v_fila.created_at := coalesce(v_fila.created_at, now());
  INSERT INTO public.presupuestos_capitulados VALUES (v_fila.*);
  RETURN to_jsonb(v_fila);
END
$$;

REVOKE ALL ON FUNCTION public.crear_presupuesto_capitulado(uuid, jsonb) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.crear_presupuesto_capitulado(uuid, jsonb) TO authenticated, service_role;
