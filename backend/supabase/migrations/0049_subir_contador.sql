-- Raising the numbering counters after history is brought in, with the same contract as
-- the embedded engine's (sqlite_rpc_numeracion.cpp):
--   subir_contador(p_empresa_id, p_tipo, p_serie, p_minimo)
--       raises to at least p_minimo every counter that numbers the company's p_tipo
--       documents ("factura", "albaran", "presupuesto", "proforma", "informeTecnico",
--       "ticket") whose numbers carry p_serie: each of the company's series of that type
--       with that prefix (its next number goes above p_minimo) and, when the serie is the
--       type's own ("F", "A", "P", "FP", "IT", "T"; also when it is empty), the counter
--       consumir_numero hands that type's numbers from ("F", "A", "P", "FP", "IT",
--       "tickets"). A serie that neither names keeps its counter under its own text. It
--       only raises, never lowers, in one statement per counter with the rows locked, so
--       two devices raising at once both end at the higher value.
--       Answers {"anterior": the lowest last number found before, "ultimo": the highest
--       now}.
-- Errors: 23502 for a missing parameter, 22023 for an unknown type or a negative
-- minimum, 42501 for another company's counters. Safe to run again.

CREATE OR REPLACE FUNCTION public.subir_contador(
  p_empresa_id uuid DEFAULT NULL, p_tipo text DEFAULT NULL, p_serie text DEFAULT NULL,
  p_minimo integer DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_serie_tipo text;
  v_codigo text;
  v_serie text;
  v_anterior integer;
  v_despues integer := 0;
  v_antes integer;
  r record;
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_tipo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_tipo' USING ERRCODE = '23502';
  END IF;
  IF p_minimo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_minimo' USING ERRCODE = '23502';
  END IF;
  IF p_minimo < 0 THEN
    RAISE EXCEPTION 'El número mínimo no puede ser negativo' USING ERRCODE = '22023';
  END IF;
  SELECT t.serie, t.codigo INTO v_serie_tipo, v_codigo
    FROM (VALUES ('factura', 'F', 'F'), ('albaran', 'A', 'A'), ('presupuesto', 'P', 'P'),
                 ('proforma', 'FP', 'FP'), ('informeTecnico', 'IT', 'IT'),
                 ('ticket', 'T', 'tickets')) AS t (tipo, serie, codigo)
   WHERE t.tipo = p_tipo;
  IF v_codigo IS NULL THEN
    RAISE EXCEPTION 'Tipo de documento no válido: %', p_tipo USING ERRCODE = '22023';
  END IF;
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles ro
                      WHERE ro.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (ro.rolbypassrls OR ro.rolsuper)) THEN
    RAISE EXCEPTION 'No se pueden cambiar contadores de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;
  v_serie := coalesce(nullif(btrim(p_serie), ''), v_serie_tipo);

  FOR r IN SELECT s.id, coalesce(s.siguiente_numero, 1) AS siguiente
             FROM public.series s
            WHERE s.empresa_id = p_empresa_id AND s.prefijo = v_serie
              AND coalesce(s.tipo_doc, 'factura') = p_tipo
            ORDER BY s.id
              FOR UPDATE LOOP
    v_antes := r.siguiente - 1;
    v_anterior := least(coalesce(v_anterior, v_antes), v_antes);
    v_despues := greatest(v_despues, v_antes, p_minimo);
    IF r.siguiente <= p_minimo THEN
      UPDATE public.series SET siguiente_numero = p_minimo + 1 WHERE id = r.id;
    END IF;
  END LOOP;

  IF v_serie = v_serie_tipo OR v_anterior IS NULL THEN
    IF v_serie <> v_serie_tipo THEN
      v_codigo := v_serie;
    END IF;
    SELECT c.ultimo INTO v_antes FROM public.contadores c
     WHERE c.empresa_id = p_empresa_id AND c.tipo = v_codigo
       FOR UPDATE;
    v_antes := coalesce(v_antes, 0);
    INSERT INTO public.contadores AS c (empresa_id, tipo, ultimo)
    VALUES (p_empresa_id, v_codigo, p_minimo)
    ON CONFLICT (empresa_id, tipo)
      DO UPDATE SET ultimo = greatest(c.ultimo, excluded.ultimo)
      WHERE c.ultimo < excluded.ultimo;
    v_anterior := least(coalesce(v_anterior, v_antes), v_antes);
    v_despues := greatest(v_despues, v_antes, p_minimo);
  END IF;

  RETURN jsonb_build_object('anterior', v_anterior, 'ultimo', v_despues);
END
$$;

REVOKE ALL ON FUNCTION public.subir_contador(uuid, text, text, integer) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.subir_contador(uuid, text, text, integer) TO authenticated, service_role;
