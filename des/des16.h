// des16: table-driven DES (FIPS 46) on 8-byte blocks, with the two- and three-key chained forms.
//
// One module-level state, shared by every caller: the two nibble permutation tables and three key
// schedules. A set-key operation must come first; before it every block operation writes 8 zero bytes.
// The chained forms encrypt two or three times in a row with independent keys (not
// encrypt-decrypt-encrypt). In every block operation in and out may be the same 8 bytes.
#pragma once

// Single DES: schedule 1 from the 8-byte key. Schedules 2 and 3 stay as they were.
void des_set_key(const unsigned char* key);
// Schedules 1 and 2 from bytes 0-7 and 8-15. Schedule 3 stays as it was.
void des_set_key_2(const unsigned char* key);
// Schedules 1, 2 and 3 from bytes 0-7, 8-15 and 16-23.
void des_set_key_3(const unsigned char* key);

void des_encrypt_block(const unsigned char* in, unsigned char* out);   // E1(in)
void des_decrypt_block(const unsigned char* in, unsigned char* out);   // D1(in)
void des_encrypt_block_2(const unsigned char* in, unsigned char* out); // E2(E1(in))
void des_decrypt_block_2(const unsigned char* in, unsigned char* out); // D1(D2(in))
void des_encrypt_block_3(const unsigned char* in, unsigned char* out); // E3(E2(E1(in)))
void des_decrypt_block_3(const unsigned char* in, unsigned char* out); // D1(D2(D3(in)))
