# Parsers of the shell's outside input: translation files, version texts, string tables, the
# resource bundle and version blocks of program files.
jek_fuzz(app_texts app_texts.cpp core)
jek_fuzz(app_files app_files.cpp core)
