// A helper of our own spelled with a leading underscore: the name check refuses it. The
// same spelling in a comment or a string is not read: _in_a_comment.
int _helper_of_ours() {
    return 1;
}
const char* text = "_in_a_string";
