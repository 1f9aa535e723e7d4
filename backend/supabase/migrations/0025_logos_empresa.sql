-- Company logos: one object per company under "<empresa_id>/logo.<extension>", only
-- PNG, JPEG, GIF or WebP images of at most 2 MB (the size the printouts read). A logo
-- that is removed, or replaced by one of another type, is deleted by the program, so
-- a signed-in account may delete the logo objects of its own company (and nothing else:
-- product and repair photos are still never deleted).
--
-- Without Supabase's storage schema (a plain PostgreSQL) this part is left out.
DO $$
BEGIN
  IF to_regnamespace('storage') IS NULL THEN
    RAISE WARNING 'Sin esquema storage: no se ajusta el bucket de logos';
    RETURN;
  END IF;

  -- Older storage schemas have no per-bucket limits: the program's own checks still hold.
  IF EXISTS (SELECT 1 FROM information_schema.columns
              WHERE table_schema = 'storage' AND table_name = 'buckets'
                AND column_name = 'file_size_limit') THEN
    UPDATE storage.buckets
       SET file_size_limit = 2097152,
           allowed_mime_types = ARRAY['image/png', 'image/jpeg', 'image/gif', 'image/webp']
     WHERE id = 'logos';
  END IF;

  DROP POLICY IF EXISTS quexal_borrado_logo_empresa ON storage.objects;
  CREATE POLICY quexal_borrado_logo_empresa ON storage.objects FOR DELETE TO authenticated
    USING (bucket_id = 'logos'
           AND name ~ '^[0-9a-f-]+/logo\.(png|jpg|jpeg|gif|webp)$'
           AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/'));
END
$$;
