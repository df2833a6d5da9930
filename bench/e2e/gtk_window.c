/* The GTK 3 peer for the first frame: a minimal GTK window of 228 x 69
 * that paints itself in one colour (0x336699), then waits to be ended. */

#include <gtk/gtk.h>

static gboolean Draw(GtkWidget* widget, cairo_t* cairo, gpointer data) {
  (void)widget;
  (void)data;
  cairo_set_source_rgb(cairo, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0);
  cairo_paint(cairo);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, 228, 69);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(Draw), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
