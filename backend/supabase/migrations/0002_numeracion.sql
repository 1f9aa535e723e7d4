-- The numbering procedures, with the same contracts as the embedded engine's:
--   consumir_numero(p_empresa_id, p_tipo)  the company's next number under a code
--   consumir_numero_serie(p_serie_id)      a series' next number, which then advances
-- Errors: a missing parameter raises 23502 "Falta el parámetro <nombre>", an unknown
-- series P0001 "Serie no encontrada". Parameters default to null so that a call that
-- leaves one out reaches the function and gets that error, as on the embedded engine.
--
-- They run as their owner (SECURITY DEFINER) and check the caller's company
-- themselves (42501 for another company's counter or series). Callers that bypass row
-- security anyway (service_role) may number any company.

CREATE OR REPLACE FUNCTION public.consumir_numero(p_empresa_id uuid DEFAULT NULL, p_tipo text DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_ultimo integer;
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_tipo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_tipo' USING ERRCODE = '23502';
  END IF;
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'No se pueden consumir números de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;

  -- One statement: the first call of a code creates its counter at 1, later ones
  -- raise it under the row's lock, so concurrent calls never get the same value.
  INSERT INTO public.contadores AS c (empresa_id, tipo, ultimo)
  VALUES (p_empresa_id, p_tipo, 1)
  ON CONFLICT (empresa_id, tipo) DO UPDATE SET ultimo = c.ultimo + 1
  RETURNING c.ultimo INTO v_ultimo;
  RETURN v_ultimo;
END
$$;

CREATE OR REPLACE FUNCTION public.consumir_numero_serie(p_serie_id uuid DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid;
  v_numero integer;
BEGIN
  IF p_serie_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_serie_id' USING ERRCODE = '23502';
  END IF;

  -- The row stays locked until the end of the call; a concurrent call waits here and
  -- then reads the number this one leaves.
  SELECT s.empresa_id, s.siguiente_numero INTO v_empresa, v_numero
    FROM public.series s
   WHERE s.id = p_serie_id
     FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Serie no encontrada' USING ERRCODE = 'P0001';
  END IF;
  IF v_empresa IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'La serie es de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('serie %s', p_serie_id);
  END IF;

  -- A series without a next number starts at 1.
  v_numero := coalesce(v_numero, 1);
  UPDATE public.series SET siguiente_numero = v_numero + 1 WHERE id = p_serie_id;
  RETURN v_numero;
END
$$;

REVOKE ALL ON FUNCTION public.consumir_numero(uuid, text) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.consumir_numero_serie(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.consumir_numero(uuid, text) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.consumir_numero_serie(uuid) TO authenticated, service_role;
