// The screens arrive with the shell.
namespace quintavel {}
