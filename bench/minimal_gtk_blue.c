// The GTK baseline for the benchmark: the smallest GTK 3 program that shows what Prismova shows
// at start, a full-screen window in blue. A left click recolours it red, the next one blue again,
// and so on; Escape quits.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

static gboolean gBlue = TRUE;

static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)widget;
  (void)data;
  cairo_set_source_rgb(cr, gBlue ? 0 : 1, 0, gBlue ? 1 : 0);
  cairo_paint(cr);
  return TRUE;
}

static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  (void)data;
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gBlue = !gBlue;
  gtk_widget_queue_draw(widget);
  return TRUE;
}

static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  (void)widget;
  (void)data;
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  gtk_main_quit();
  return TRUE;
}

int main(int argc, char* argv[]) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal_gtk_blue");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  // As the Qt baseline does: the screen's size first, then full screen, so every pixel is
  // covered with or without a window manager.
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  gtk_window_move(GTK_WINDOW(window), screen.x, screen.y);
  gtk_window_set_default_size(GTK_WINDOW(window), screen.width, screen.height);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), NULL);
  g_signal_connect(window, "button-release-event", G_CALLBACK(OnButtonRelease), NULL);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_window_fullscreen(GTK_WINDOW(window));
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
