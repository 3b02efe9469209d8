// The exported viewer's script. The build joins it behind Hammer.js and the marker into
// ":/images/input.js": "$_" becomes the viewer prefix with the export number's placeholder,
// "@MARKUP@" the markup of markup.html as one string, and every "%%name%%" is filled by the export.
// After the marker the obfuscator folds all white space and renames every declared name, so:
// no comments below this header, every statement ends with ";" or "}", and no declared name may
// also be a property, an object key, a CSS word or string text (the build checks all of it).
var $_html_content=@MARKUP@;

var $_image_folder;
var $_active_image_h;
var $_active_image_v;
var $_images_h;
var $_images_v;
var $_prefix;
var $_suffix;
var $_as_mode;
var $_as_permanent;
var $_autoplay;
var $_as_direction;
var $_play_timer;
var $_timout_delay;
var $_output_width;
var $_output_height;
var $_output_width_full;
var $_output_height_full;
var $_image_full_width;
var $_image_full_height;
var $_max_zoom;
var $_current_zoom;
var $_current_x;
var $_current_y;
var $_current_fullscreen_zoom;
var $_current_fullscreen_x;
var $_current_fullscreen_y;
var $_in_fullscreen;
var $_mouse_button_down;
var $_mouse_x_when_down;
var $_mouse_y_when_down;
var $_mouse_x_when_down_fullscreen;
var $_mouse_y_when_down_fullscreen;
var $_mouse_x_when_down_with_offset;
var $_mouse_y_when_down_with_offset;
var $_mouse_x_when_down_with_offset_fullscreen;
var $_mouse_y_when_down_with_offset_fullscreen;
var $_mouse_last_delta_x;
var $_mouse_last_delta_y;
var $_mouse_last_delta_x_fullscreen;
var $_mouse_last_delta_y_fullscreen;
var $_mouse_x_when_up;
var $_mouse_y_when_up;
var $_mouse_x_fullscreen;
var $_mouse_y_fullscreen;
var $_mouse_positions;
var $_movement_speed_x;
var $_movement_speed_y;
var $_movement_delta_timer;
var $_last_movement_x;
var $_last_movement_y;
var $_last_zoom_pinched;
var $_last_pinch;
var $_pinch_offset;
var $_callback_load_image_filter_x;
var $_callback_load_image_filter_y;
var $_callback_load_image_filter_last;
var $_callback_load_image_filter_x_high;
var $_callback_load_image_filter_y_high;
var $_callback_load_image_filter_last_high;
var $_old_outer_width;
var $_old_outer_height;
var $_old_zoom;
var $_old_x;
var $_old_y;
$_reset_state();

var $_callback_image_changed=function(event_record){};
var $_callback_image_preview_loaded=function(event_record){};
var $_callback_image_preview_fullscreen_loaded=function(event_record){};
var $_callback_image_full_loaded=function(event_record){};
var $_callback_image_full_fullscreen_loaded=function(event_record){};
var $_callback_play=function(event_record){};
var $_callback_pause=function(event_record){};
var $_callback_plus=function(event_record){};
var $_callback_minus=function(event_record){};
var $_callback_wheel_plus=function(event_record){};
var $_callback_wheel_minus=function(event_record){};
var $_callback_fullscreen=function(event_record){};
var $_callback_fullscreen_quit=function(event_record){};

function $_reset_state()
{
  $_image_folder='';
  $_active_image_h=0;
  $_active_image_v=%%active_image_v%%;
  $_images_h=%%images_h%%;
  $_images_v=%%images_v%%;
  $_prefix='%%images_prefix%%';
  $_suffix='%%images_suffix%%';
  $_as_mode=%%as_mode%%;
  $_as_permanent=%%as_permanent%%;
  $_autoplay=%%autoplay_enabled%%;
  $_as_direction=0;
  $_play_timer=undefined;
  $_timout_delay=undefined;
  $_output_width=%%output_width%%;
  $_output_height=%%output_height%%;
  $_output_width_full=%%image_width%%;
  $_output_height_full=%%image_height%%;
  $_image_full_width=0;
  $_image_full_height=0;
  $_max_zoom=%%max_zoom%%;
  $_current_zoom=1.0;
  $_current_x=0;
  $_current_y=0;
  $_current_fullscreen_zoom=1.0;
  $_current_fullscreen_x=0;
  $_current_fullscreen_y=0;
  $_in_fullscreen=0;
  $_mouse_button_down=0;
  $_mouse_x_when_down=0.0;
  $_mouse_y_when_down=0.0;
  $_mouse_x_when_down_fullscreen=0.0;
  $_mouse_y_when_down_fullscreen=0.0;
  $_mouse_x_when_down_with_offset=0.0;
  $_mouse_y_when_down_with_offset=0.0;
  $_mouse_x_when_down_with_offset_fullscreen=0.0;
  $_mouse_y_when_down_with_offset_fullscreen=0.0;
  $_mouse_last_delta_x=0;
  $_mouse_last_delta_y=0;
  $_mouse_last_delta_x_fullscreen=0;
  $_mouse_last_delta_y_fullscreen=0;
  $_mouse_x_when_up=0.0;
  $_mouse_y_when_up=0.0;
  $_mouse_positions=[];
  $_movement_speed_x=0;
  $_movement_speed_y=0;
  $_movement_delta_timer=0;
  $_last_movement_x=0;
  $_last_movement_y=0;
  $_last_zoom_pinched=1.0;
  $_last_pinch=1.0;
  $_pinch_offset=0.0;
  $_callback_load_image_filter_x=-1;
  $_callback_load_image_filter_y=-1;
  $_callback_load_image_filter_last='';
  $_callback_load_image_filter_x_high=-1;
  $_callback_load_image_filter_y_high=-1;
  $_callback_load_image_filter_last_high='';
  $_old_outer_width=0;
  $_old_outer_height=0;
  $_old_zoom=1;
  $_old_x=0;
  $_old_y=0;
}

function $_endsWith(text,ending)
{
  return text.length>=ending.length&&text.substring(text.length-ending.length)==ending;
}

function $_is_quiet()
{
  return $_play_timer==null&&$_autoplay==false;
}

function $_create_event()
{
  var record={x:$_active_image_h,y:$_active_image_v,url:''};
  var fulls=document.getElementsByClassName('$_image_full');
  if(fulls.length>0)
    record.url=fulls[0].src;
  return record;
}

function $_call_callback_image_preview_loaded()
{
  if($_is_quiet())
    $_callback_image_preview_loaded($_create_event());
}

function $_call_callback_image_preview_fullscreen_loaded()
{
  if($_is_quiet())
    $_callback_image_preview_fullscreen_loaded($_create_event());
}

function $_callback_load_image_filter(column,row,full)
{
  if(full)
  {
    if(column==$_callback_load_image_filter_x_high&&row==$_callback_load_image_filter_y_high)
      return $_callback_load_image_filter_last_high;
    $_callback_load_image_filter_x_high=column;
    $_callback_load_image_filter_y_high=row;
    $_callback_load_image_filter_last_high=$_prefix+'full_'+row+'_'+column+'.'+$_suffix;
    return $_callback_load_image_filter_last_high;
  }
  if(column==$_callback_load_image_filter_x&&row==$_callback_load_image_filter_y)
    return $_callback_load_image_filter_last;
  $_callback_load_image_filter_x=column;
  $_callback_load_image_filter_y=row;
  $_callback_load_image_filter_last=$_prefix+row+'_'+column+'.'+$_suffix;
  return $_callback_load_image_filter_last;
}

function $_cache_id(column,row)
{
  return '$_cache_'+row+'_'+column;
}

function $_set_sources(class_name,address)
{
  var elements=document.getElementsByClassName(class_name);
  for(var i=0;i<elements.length;i++)
    elements[i].src=address;
}

function $_set_visibility(class_name,shown)
{
  var elements=document.getElementsByClassName(class_name);
  for(var i=0;i<elements.length;i++)
    elements[i].style.visibility=shown?'visible':'hidden';
}

function $_has_source(class_name,address)
{
  var elements=document.getElementsByClassName(class_name);
  for(var i=0;i<elements.length;i++)
    if(elements[i].getAttribute('src')==address)
      return true;
  return false;
}

function $_swap_class(from_class,to_class)
{
  var elements=document.getElementsByClassName(from_class);
  for(var i=elements.length-1;i>=0;i--)
  {
    var classes=elements[i].className.split(' ');
    for(var k=0;k<classes.length;k++)
      if(classes[k]==from_class)
        classes[k]=to_class;
    elements[i].className=classes.join(' ');
  }
}

function $_set_cursor(cursor_name)
{
  var lightbox_overlays=document.getElementsByClassName('$_lightbox_overlay');
  for(var i=0;i<lightbox_overlays.length;i++)
    lightbox_overlays[i].style.cursor=cursor_name;
  var wrappers=document.getElementsByClassName('$_wrapper');
  for(var k=0;k<wrappers.length;k++)
    wrappers[k].style.cursor=cursor_name;
}

function $_rotate(step_h,step_v)
{
  if($_images_h<1||$_images_v<1)
    return;
  var old_h=$_active_image_h;
  var old_v=$_active_image_v;
  $_active_image_h+=step_h;
  if($_active_image_h>=$_images_h)
    $_active_image_h=$_active_image_h%$_images_h;
  while($_active_image_h<0)
    $_active_image_h+=$_images_h;
  $_active_image_v+=step_v;
  if($_active_image_v>$_images_v-1)
    $_active_image_v=$_images_v-1;
  if($_active_image_v<0)
    $_active_image_v=0;
  if(old_h==$_active_image_h&&old_v==$_active_image_v)
    return;
  if($_suffix!='')
  {
    var address=$_callback_load_image_filter($_active_image_h,$_active_image_v,false);
    $_set_sources('$_image',address);
    $_set_sources('$_fs_image',address);
    if($_is_quiet())
      $_callback_image_changed($_create_event());
  }
  if(document.getElementById($_cache_id($_active_image_h,$_active_image_v))==null)
  {
    $_set_visibility('$_image_full',false);
    $_set_visibility('$_fs_image_full',false);
  }
  $_load_high_resolution();
}

function $_load_high_resolution()
{
  if($_suffix=='')
    return;
  var address=$_callback_load_image_filter($_active_image_h,$_active_image_v,true);
  if($_has_source('$_image_full',address))
    return;
  var fulls=document.getElementsByClassName('$_image_full');
  for(var i=0;i<fulls.length;i++)
  {
    fulls[i].onload=function()
    {
      $_set_visibility('$_image_full',true);
      $_image_full_width=this.naturalWidth;
      $_image_full_height=this.naturalHeight;
      $_old_outer_width=0;
      $_update_size();
      if($_is_quiet())
        $_callback_image_full_loaded($_create_event());
    };
    fulls[i].src=address;
  }
  if($_has_source('$_fs_image_full',address))
    return;
  var fs_fulls=document.getElementsByClassName('$_fs_image_full');
  for(var k=0;k<fs_fulls.length;k++)
  {
    fs_fulls[k].onload=function()
    {
      $_set_visibility('$_fs_image_full',true);
      if($_is_quiet())
        $_callback_image_full_fullscreen_loaded($_create_event());
    };
    fs_fulls[k].src=address;
  }
  var cache_name=$_cache_id($_active_image_h,$_active_image_v);
  var container=document.getElementById('$_thumbnails');
  if(document.getElementById(cache_name)==null&&container!=null)
  {
    var cache_image=document.createElement('img');
    cache_image.className='hide';
    cache_image.id=cache_name;
    cache_image.src=address;
    container.appendChild(cache_image);
  }
}

function $_left()
{
  $_rotate(1,0);
}

function $_right()
{
  $_rotate(-1,0);
}

function $_up()
{
  $_rotate(0,1);
}

function $_down()
{
  $_rotate(0,-1);
}

function $_drop_old_positions()
{
  var moment=Date.now();
  while($_mouse_positions.length>0&&moment-$_mouse_positions[0].time>50)
    $_mouse_positions.shift();
}

function $_mouse_down(event,fullscreen)
{
  clearInterval($_movement_delta_timer);
  $_hide_hint();
  $_mouse_button_down=1;
  if(fullscreen)
  {
    $_mouse_x_when_down_fullscreen=event.screenX;
    $_mouse_y_when_down_fullscreen=event.screenY;
    $_mouse_x_when_down_with_offset_fullscreen=event.screenX-$_mouse_last_delta_x_fullscreen;
    $_mouse_y_when_down_with_offset_fullscreen=event.screenY-$_mouse_last_delta_y_fullscreen;
  }
  else
  {
    $_mouse_x_when_down=event.screenX;
    $_mouse_y_when_down=event.screenY;
    $_mouse_x_when_down_with_offset=event.screenX-$_mouse_last_delta_x;
    $_mouse_y_when_down_with_offset=event.screenY-$_mouse_last_delta_y;
  }
  $_set_cursor('grabbing');
  return false;
}

function $_movement(x,y,fullscreen)
{
  $_last_movement_x=x;
  $_last_movement_y=y;
  if((fullscreen&&$_in_fullscreen==0)||(x==0&&y==0))
    return false;
  $_stop();
  if($_current_zoom<=1||(document.getElementById('$_fs')!=null&&$_current_fullscreen_zoom<=1))
  {
    var anchor_x=fullscreen?$_mouse_x_when_down_fullscreen:$_mouse_x_when_down;
    var anchor_y=fullscreen?$_mouse_y_when_down_fullscreen:$_mouse_y_when_down;
    while(anchor_x-x>40)
    {
      anchor_x-=40;
      $_left();
    }
    while(anchor_x-x<-40)
    {
      anchor_x+=40;
      $_right();
    }
    while(anchor_y-y>40)
    {
      anchor_y-=40;
      $_down();
    }
    while(anchor_y-y<-40)
    {
      anchor_y+=40;
      $_up();
    }
    if(fullscreen)
    {
      $_mouse_x_when_down_fullscreen=anchor_x;
      $_mouse_y_when_down_fullscreen=anchor_y;
    }
    else
    {
      $_mouse_x_when_down=anchor_x;
      $_mouse_y_when_down=anchor_y;
    }
  }
  else
  if(fullscreen)
  {
    $_current_fullscreen_x=x-$_mouse_x_when_down_with_offset_fullscreen;
    $_current_fullscreen_y=y-$_mouse_y_when_down_with_offset_fullscreen;
    $_mouse_last_delta_x_fullscreen=$_current_fullscreen_x;
    $_mouse_last_delta_y_fullscreen=$_current_fullscreen_y;
  }
  else
  {
    $_current_x=x-$_mouse_x_when_down_with_offset;
    $_current_y=y-$_mouse_y_when_down_with_offset;
    $_mouse_last_delta_x=$_current_x;
    $_mouse_last_delta_y=$_current_y;
  }
  $_load_high_resolution();
  $_update_size();
  $_fullscreen_update();
  return false;
}

function $_mouse_move(event,fullscreen)
{
  if($_mouse_button_down==0)
    return false;
  $_hide_hint();
  $_movement(event.screenX,event.screenY,fullscreen);
  $_drop_old_positions();
  $_mouse_positions.push({x:event.screenX,y:event.screenY,time:Date.now()});
  return false;
}

function $_mouse_up(event,fullscreen)
{
  if($_mouse_button_down==0)
    return false;
  $_mouse_button_down=0;
  $_set_cursor('grab');
  if(event==null)
    return false;
  clearInterval($_movement_delta_timer);
  var release_x=event.screenX;
  var release_y=event.screenY;
  if(fullscreen)
  {
    $_mouse_x_fullscreen=release_x;
    $_mouse_y_fullscreen=release_y;
  }
  else
  {
    $_mouse_x_when_up=release_x;
    $_mouse_y_when_up=release_y;
  }
  $_drop_old_positions();
  var reference_x=release_x;
  var reference_y=release_y;
  if($_mouse_positions.length>0)
  {
    reference_x=$_mouse_positions[0].x;
    reference_y=$_mouse_positions[0].y;
  }
  $_movement_speed_x=(release_x-reference_x)*20;
  $_movement_speed_y=(release_y-reference_y)*20;
  $_movement_delta_timer=setInterval(function()
  {
    if(fullscreen)
    {
      $_movement(Math.trunc($_mouse_x_fullscreen),Math.trunc($_mouse_y_fullscreen),true);
      $_mouse_x_fullscreen+=$_movement_speed_x/30;
      $_mouse_y_fullscreen+=$_movement_speed_y/30;
    }
    else
    {
      $_movement(Math.trunc($_mouse_x_when_up),Math.trunc($_mouse_y_when_up),false);
      $_mouse_x_when_up+=$_movement_speed_x/30;
      $_mouse_y_when_up+=$_movement_speed_y/30;
    }
    $_movement_speed_x*=0.9;
    $_movement_speed_y*=0.9;
    if(Math.abs($_movement_speed_x)<=10&&Math.abs($_movement_speed_y)<=10)
    {
      $_movement_speed_x=0;
      $_movement_speed_y=0;
      clearInterval($_movement_delta_timer);
    }
  },1000/30);
  return false;
}

function clear_selection()
{
  if(window.getSelection)
    window.getSelection().removeAllRanges();
  else
  if(document.selection)
    document.selection.empty();
}

function $_zoom_pan_limit(frame_size,zoom_factor)
{
  var limit=(frame_size*zoom_factor-frame_size)/2;
  return limit<0?0:limit;
}

function $_play_step()
{
  if($_as_mode<=1)
  {
    if($_as_direction!=0)
      return;
    var finished=false;
    if($_active_image_h>=$_images_h-1&&$_as_permanent==0&&$_autoplay)
    {
      $_play();
      finished=true;
    }
    $_left();
    if(finished)
      $_autoplay=false;
    return;
  }
  if($_as_direction==0)
  {
    $_left();
    if($_active_image_h>=$_images_h-1)
      $_as_direction=1;
    return;
  }
  $_right();
  if($_active_image_h<=0)
  {
    $_as_direction=0;
    if($_autoplay&&$_as_permanent==0)
    {
      $_play();
      $_autoplay=false;
    }
  }
}

function $_play()
{
  if($_play_timer==null)
  {
    $_play_timer=setInterval($_play_step,%%image_speed%%);
    $_swap_class('$_button_play','$_button_pause');
    $_load_high_resolution();
    if($_autoplay==false)
      $_callback_play($_create_event());
  }
  else
  {
    clearInterval($_play_timer);
    $_play_timer=undefined;
    $_swap_class('$_button_pause','$_button_play');
    $_load_high_resolution();
    if($_autoplay==false)
      $_callback_pause($_create_event());
  }
}

function $_fullscreen_update()
{
  var view_w=document.documentElement.clientWidth;
  var view_h=window.innerHeight;
  var view_ratio=$_output_width/$_output_height;
  var fs_limit=%%zoom_multiplier%%.0*Math.max(($_output_width_full+40)/window.innerWidth,($_output_height_full+40)/window.innerHeight);
  if($_current_fullscreen_zoom>fs_limit)
    $_current_fullscreen_zoom=fs_limit;
  var fs_zoom=$_current_fullscreen_zoom;
  var shown_w=view_w;
  var shown_h=view_w/view_ratio;
  if(view_ratio<=view_w/view_h)
  {
    shown_w=view_h*view_ratio;
    shown_h=view_h;
  }
  shown_w=shown_w*fs_zoom-40;
  shown_h=shown_h*fs_zoom-40;
  var shift_x=$_current_fullscreen_x*fs_zoom;
  var shift_y=$_current_fullscreen_y*fs_zoom;
  var frames=document.getElementsByClassName('$_lightbox_white');
  for(var i=0;i<frames.length;i++)
  {
    frames[i].style.left=(view_w/2-(shown_w+20)/2+shift_x)+'px';
    frames[i].style.top=(view_h/2-(shown_h+20)/2+shift_y)+'px';
    frames[i].style.width=(shown_w+20)+'px';
    frames[i].style.height=(shown_h+20)+'px';
  }
  var layers=['$_fs_image','$_fs_image_full','$_lightbox_overlay'];
  for(var k=0;k<layers.length;k++)
  {
    var layer_elements=document.getElementsByClassName(layers[k]);
    for(var n=0;n<layer_elements.length;n++)
    {
      layer_elements[n].style.left=(view_w/2-shown_w/2+shift_x)+'px';
      layer_elements[n].style.top=(view_h/2-shown_h/2+shift_y)+'px';
      layer_elements[n].style.width=shown_w+'px';
      layer_elements[n].style.height=shown_h+'px';
    }
  }
  var bar_width=$_images_v<=1?%%width_controls_minus_up_down%%:%%width_controls%%;
  var bars=document.getElementsByClassName('$_lightbox_buttons');
  for(var b=0;b<bars.length;b++)
  {
    bars[b].style.width=bar_width+'px';
    bars[b].firstChild.style.width=bar_width+'px';
    bars[b].style.left=(view_w/2-bar_width/2)+'px';
    bars[b].style.bottom=Math.max(view_h/2-(shown_h+20)/2-shift_y+22,22)+'px';
  }
  var closers=document.getElementsByClassName('$_button_x');
  for(var c=0;c<closers.length;c++)
  {
    closers[c].style.right=Math.max(view_w/2-shown_w/2-shift_x+8,8)+'px';
    closers[c].style.top=Math.max(view_h/2-shown_h/2+shift_y+11,11)+'px';
  }
}

function $_hide_up_down_buttons()
{
  var names=['$_button_up','$_button_down'];
  for(var k=0;k<names.length;k++)
  {
    var buttons=document.getElementsByClassName(names[k]);
    for(var i=0;i<buttons.length;i++)
      buttons[i].style.display='none';
  }
}

function $_fullscreen()
{
  clearInterval($_movement_delta_timer);
  $_current_x=0;
  $_current_y=0;
  $_current_zoom=1.0;
  $_current_fullscreen_x=0;
  $_current_fullscreen_y=0;
  $_current_fullscreen_zoom=1.0;
  if($_in_fullscreen==1||$_suffix=='')
    return;
  var with_full=$_output_width<=$_output_width_full&&$_output_height<=$_output_height_full;
  var lightbox=document.createElement('div');
  lightbox.id='$_fs';
  lightbox.className='$_unset';
  lightbox.innerHTML=
    '<div class="$_unset $_lightbox_black" style="position:fixed;width:100%;height:100%;top:0px;left:0px;background:rgba(20,20,20,0.8);z-index:10;margin:0px;"'+
    ' onClick="$_quit_fullscreen();" onMouseDown="return $_mouse_down(event,true);" onMouseMove="return $_mouse_move(event,true);"'+
    ' onMouseUp="return $_mouse_up(event,true);" onMouseOut="return $_mouse_up(event,true);"></div>'+
    '<div class="$_unset $_lightbox_white" style="position:fixed;width:300px;height:300px;background:#ffffff;top:0px;left:0px;-webkit-user-select:none;user-select:none;z-index:20;"></div>'+
    '<img class="$_unset $_fs_image" style="position:fixed;width:100px;height:100px;top:0px;left:0px;z-index:30;" onDragStart="return false;">'+
    (with_full?'<img class="$_unset $_fs_image_full" style="position:fixed;width:100px;height:100px;top:0px;left:0px;z-index:40;" onDragStart="return false;">':'')+
    '<div class="$_unset $_lightbox_overlay" style="position:fixed;cursor:grab;width:100px;height:100px;top:0px;left:0px;z-index:50;background:transparent;"'+
    ' onMouseDown="return $_mouse_down(event,true);" onMouseMove="return $_mouse_move(event,true);" onMouseUp="return $_mouse_up(event,true);"'+
    ' onMouseOut="return $_mouse_up(event,true);" onClick="clear_selection();event.stopPropagation();" onDragStart="return false;"'+
    ' onWheel="$_MouseWheelHandler(event);" onMouseWheel="$_MouseWheelHandler(event);"></div>'+
    '<div class="$_unset $_lightbox_buttons" style="position:fixed;width:%%width_controls%%px;height:%%buttons_height%%px;z-index:60;left:0px;" onClick="clear_selection();event.stopPropagation();">'+
    '<div class="$_unset" style="display:block;width:%%width_controls%%px;height:%%buttons_height%%px;margin-left:auto;margin-right:auto;">'+
%%fullscreen_buttons%%
    '</div><div class="$_unset $_button_x" onClick="$_quit_fullscreen();"></div></div>';
  document.body.appendChild(lightbox);
  var previews=lightbox.getElementsByClassName('$_fs_image');
  for(var i=0;i<previews.length;i++)
  {
    previews[i].onload=$_call_callback_image_preview_fullscreen_loaded;
    previews[i].src=$_callback_load_image_filter($_active_image_h,$_active_image_v,false);
  }
  var lightbox_fulls=lightbox.getElementsByClassName('$_fs_image_full');
  for(var m=0;m<lightbox_fulls.length;m++)
  {
    lightbox_fulls[m].onload=function()
    {
      if($_is_quiet())
        $_callback_image_full_fullscreen_loaded($_create_event());
    };
    lightbox_fulls[m].src=$_callback_load_image_filter($_active_image_h,$_active_image_v,true);
  }
  if($_images_v<=1)
    $_hide_up_down_buttons();
  $_in_fullscreen=1;
  var inline_images=['$_image','$_image_full'];
  for(var k=0;k<inline_images.length;k++)
  {
    var shown=document.getElementsByClassName(inline_images[k]);
    for(var n=0;n<shown.length;n++)
      shown[n].style.transform='scale(1) translate(0px,0px)';
  }
  $_load_high_resolution();
  $_fullscreen_update();
  $_callback_fullscreen($_create_event());
}

function $_quit_fullscreen()
{
  clearInterval($_movement_delta_timer);
  $_current_x=0;
  $_current_y=0;
  $_current_fullscreen_x=0;
  $_current_fullscreen_y=0;
  $_mouse_x_when_down=0;
  $_mouse_y_when_down=0;
  $_mouse_x_when_down_fullscreen=0;
  $_mouse_y_when_down_fullscreen=0;
  $_mouse_x_when_down_with_offset=0;
  $_mouse_y_when_down_with_offset=0;
  $_mouse_x_when_down_with_offset_fullscreen=0;
  $_mouse_y_when_down_with_offset_fullscreen=0;
  $_mouse_last_delta_x=0;
  $_mouse_last_delta_y=0;
  $_mouse_last_delta_x_fullscreen=0;
  $_mouse_last_delta_y_fullscreen=0;
  $_current_zoom=1.0;
  $_current_fullscreen_zoom=1.0;
  if($_in_fullscreen==0)
    return;
  var lightbox=document.getElementById('$_fs');
  if(lightbox!=null)
    lightbox.parentNode.removeChild(lightbox);
  $_in_fullscreen=0;
  var overlays=document.getElementsByClassName('$_overlay');
  if(overlays.length>0&&typeof Hammer==='function')
  {
    var manager=new Hammer(overlays[0]);
    manager.get('pan').set({direction:Hammer.DIRECTION_ALL,pointers:0,threshold:5});
    manager.get('pinch').set({enable:false});
    manager.on('panstart',function(ev)
    {
      ev.screenX=ev.center.x;
      ev.screenY=ev.center.y;
      $_mouse_down(ev,false);
    });
    manager.on('panleft panright panup pandown tap',function(ev)
    {
      ev.screenX=ev.center.x;
      ev.screenY=ev.center.y;
      $_mouse_move(ev,false);
    });
    manager.on('panend',function(ev)
    {
      ev.screenX=ev.center.x;
      ev.screenY=ev.center.y;
      $_mouse_up(ev,false);
    });
    $_share_touch_with_page(manager);
  }
  $_old_zoom=2;
  $_current_zoom=1;
  $_update_size();
  $_callback_fullscreen_quit($_create_event());
}

function $_share_touch_with_page(manager)
{
  manager.set({touchAction:$_images_v>1?'compute':'pan-y'});
  var gestures=['pan','pinch'];
  for(var g=0;g<gestures.length;g++)
  {
    var recognizer=manager.get(gestures[g]);
    recognizer.set({enable:$_unless_taken_over(recognizer.options.enable)});
  }
  manager.on('hammer.input',function(input_data)
  {
    if(input_data.eventType&Hammer.INPUT_CANCEL)
      $_mouse_up(null,false);
  });
}

function $_unless_taken_over(enabled)
{
  return function(recognizer_asked,input_data)
  {
    return enabled&&!(input_data&&input_data.eventType&Hammer.INPUT_CANCEL);
  };
}

function $_stop()
{
  if($_timout_delay!=null)
  {
    clearTimeout($_timout_delay);
    $_timout_delay=undefined;
  }
  if($_play_timer!=null)
  {
    clearInterval($_play_timer);
    $_play_timer=undefined;
  }
  $_swap_class('$_button_pause','$_button_play');
}

function $_hide_hint()
{
  var hints=document.getElementsByClassName('$_drag_to_spin');
  for(var i=0;i<hints.length;i++)
  {
    hints[i].style.transition='opacity .2s ease-in-out';
    hints[i].style.opacity=0;
  }
}

function $_plus()
{
  var notify=$_current_zoom<$_max_zoom;
  if($_max_zoom>=1)
    $_current_zoom*=1.5;
  if($_in_fullscreen==1)
    $_current_fullscreen_zoom*=1.5;
  $_fullscreen_update();
  $_update_size();
  if(notify)
    $_callback_plus($_create_event());
}

function $_minus()
{
  var notify=$_current_zoom>1;
  $_current_zoom/=1.5;
  $_current_x/=3;
  $_current_y/=3;
  $_current_fullscreen_x/=3;
  $_current_fullscreen_y/=3;
  $_mouse_last_delta_x/=3;
  $_mouse_last_delta_y/=3;
  $_mouse_last_delta_x_fullscreen/=3;
  $_mouse_last_delta_y_fullscreen/=3;
  if($_current_zoom<1)
    $_current_zoom=1;
  if($_in_fullscreen==1)
  {
    $_current_fullscreen_zoom/=1.5;
    if($_current_fullscreen_zoom<1)
      $_current_fullscreen_zoom=1;
  }
  var outer=document.getElementById('$_outer');
  if(outer!=null)
  {
    var limit_x=$_zoom_pan_limit(outer.offsetWidth,$_current_zoom);
    var limit_y=$_zoom_pan_limit(outer.offsetHeight,$_current_zoom);
    if($_current_x<-limit_x)
    {
      $_mouse_last_delta_x-=$_current_x+limit_x;
      $_current_x=-limit_x;
    }
    else
    if($_current_x>limit_x)
    {
      $_mouse_last_delta_x-=$_current_x-limit_x;
      $_current_x=limit_x;
    }
    if($_current_y<-limit_y)
    {
      $_mouse_last_delta_y-=$_current_y+limit_y;
      $_current_y=-limit_y;
    }
    else
    if($_current_y>limit_y)
    {
      $_mouse_last_delta_y-=$_current_y-limit_y;
      $_current_y=limit_y;
    }
  }
  $_fullscreen_update();
  $_update_size();
  if(notify)
    $_callback_minus($_create_event());
}

function $_MouseWheelHandler(event)
{
  clearInterval($_movement_delta_timer);
  $_hide_hint();
  var notch=0;
  if(event.wheelDelta)
    notch=event.wheelDelta/120;
  else
  if(event.deltaY)
    notch=-event.deltaY/3;
  else
  if(event.detail)
    notch=-event.detail/3;
  var notify=!((notch>0&&$_current_zoom>=$_max_zoom)||(notch<0&&$_current_zoom<=1)||(notch<0&&$_in_fullscreen==1&&$_current_fullscreen_zoom<=1));
  notch*=0.25;
  $_current_zoom*=1+notch;
  if($_in_fullscreen==1)
    $_current_fullscreen_zoom*=1+notch;
  if(notch>0&&$_current_zoom>$_max_zoom)
    $_current_zoom=$_max_zoom;
  if(notch<0&&$_current_zoom<1)
  {
    $_current_zoom=1;
    $_current_x=0;
    $_current_y=0;
    $_mouse_last_delta_x=0;
    $_mouse_last_delta_y=0;
  }
  if($_current_fullscreen_zoom<1)
  {
    $_current_fullscreen_zoom=1;
    $_current_fullscreen_x=0;
    $_current_fullscreen_y=0;
  }
  if(notch<0)
  {
    var outer=document.getElementById('$_outer');
    if(outer==null)
      return;
    var limit_x=$_zoom_pan_limit(outer.offsetWidth,$_current_zoom);
    var limit_y=$_zoom_pan_limit(outer.offsetHeight,$_current_zoom);
    if($_current_x<-limit_x)
    {
      $_current_x=-limit_x;
      $_mouse_x_when_down_with_offset=event.screenX+limit_x;
    }
    else
    if($_current_x>limit_x)
    {
      $_current_x=limit_x;
      $_mouse_x_when_down_with_offset=event.screenX-limit_x;
    }
    if($_current_y<-limit_y)
    {
      $_current_y=-limit_y;
      $_mouse_y_when_down_with_offset=event.screenY+limit_y;
    }
    else
    if($_current_y>limit_y)
    {
      $_current_y=limit_y;
      $_mouse_y_when_down_with_offset=event.screenY-limit_y;
    }
    var divisor=1-2*notch;
    $_mouse_last_delta_x_fullscreen/=divisor;
    $_mouse_last_delta_y_fullscreen/=divisor;
    $_current_fullscreen_x/=divisor;
    $_current_fullscreen_y/=divisor;
  }
  if(event.preventDefault)
    event.preventDefault();
  $_load_high_resolution();
  $_fullscreen_update();
  $_update_size();
  if(notify)
  {
    if(notch>0)
      $_callback_wheel_plus($_create_event());
    else
      $_callback_wheel_minus($_create_event());
  }
}

function $_update_size()
{
  if($_current_zoom<=0)
    $_current_zoom=1;
  if($_current_zoom>$_max_zoom)
    $_current_zoom=$_max_zoom;
  var outer=document.getElementById('$_outer');
  var fulls=document.getElementsByClassName('$_image_full');
  if(outer==null||fulls.length==0)
    return;
  var pan_limit_x=(fulls[0].getBoundingClientRect().width-outer.offsetWidth)/2;
  var pan_limit_y=(fulls[0].getBoundingClientRect().height-outer.offsetHeight)/2;
  if(pan_limit_x<0)
    pan_limit_x=0;
  if(pan_limit_y<0)
    pan_limit_y=0;
  if($_current_x<-pan_limit_x)
  {
    $_current_x=-pan_limit_x;
    $_mouse_x_when_down_with_offset=$_last_movement_x+pan_limit_x;
    $_movement_speed_x=0;
  }
  else
  if($_current_x>pan_limit_x)
  {
    $_current_x=pan_limit_x;
    $_mouse_x_when_down_with_offset=$_last_movement_x-pan_limit_x;
    $_movement_speed_x=0;
  }
  if($_current_y<-pan_limit_y)
  {
    $_current_y=-pan_limit_y;
    $_mouse_y_when_down_with_offset=$_last_movement_y+pan_limit_y;
    $_movement_speed_y=0;
  }
  else
  if($_current_y>pan_limit_y)
  {
    $_current_y=pan_limit_y;
    $_mouse_y_when_down_with_offset=$_last_movement_y-pan_limit_y;
    $_movement_speed_y=0;
  }
  var fs_previews=document.getElementsByClassName('$_fs_image');
  if(fs_previews.length>0)
  {
    var fs_rect=fs_previews[0].getBoundingClientRect();
    var fs_limit_x=(fs_rect.width+80-window.innerWidth)/2/$_current_fullscreen_zoom;
    var fs_limit_y=(fs_rect.height+80-window.innerHeight)/2/$_current_fullscreen_zoom;
    if(fs_limit_x<0)
      fs_limit_x=0;
    if(fs_limit_y<0)
      fs_limit_y=0;
    if($_current_fullscreen_x<-fs_limit_x)
    {
      $_current_fullscreen_x=-fs_limit_x;
      $_mouse_x_when_down_with_offset_fullscreen=$_last_movement_x+fs_limit_x;
      $_movement_speed_x=0;
    }
    else
    if($_current_fullscreen_x>fs_limit_x)
    {
      $_current_fullscreen_x=fs_limit_x;
      $_mouse_x_when_down_with_offset_fullscreen=$_last_movement_x-fs_limit_x;
      $_movement_speed_x=0;
    }
    if($_current_fullscreen_y<-fs_limit_y)
    {
      $_current_fullscreen_y=-fs_limit_y;
      $_mouse_y_when_down_with_offset_fullscreen=$_last_movement_y+fs_limit_y;
      $_movement_speed_y=0;
    }
    else
    if($_current_fullscreen_y>fs_limit_y)
    {
      $_current_fullscreen_y=fs_limit_y;
      $_mouse_y_when_down_with_offset_fullscreen=$_last_movement_y-fs_limit_y;
      $_movement_speed_y=0;
    }
  }
%%parent_resizer%%
  var sizing_element=outer.parentNode;
  var sizing_height=sizing_element.offsetHeight>0?sizing_element.offsetHeight:%%height%%;
  if(outer.style.width!=sizing_element.offsetWidth+'px')
    outer.style.width=sizing_element.offsetWidth+'px';
  if(outer.style.height!=sizing_height+'px')
    outer.style.height=sizing_height+'px';
  var natural_w=$_image_full_width>0?$_image_full_width:$_output_width_full;
  var natural_h=$_image_full_height>0?$_image_full_height:$_output_height_full;
  if(!(natural_w>0&&natural_h>0))
    return;
  var frame_w=outer.offsetWidth;
  var frame_h=outer.offsetHeight;
  var fit_scale=Math.min(frame_w/natural_w,frame_h/natural_h);
  if(fit_scale>0)
    $_max_zoom=%%zoom_multiplier%%/fit_scale;
  if(frame_w==$_old_outer_width&&frame_h==$_old_outer_height&&$_current_zoom==$_old_zoom&&$_current_x==$_old_x&&$_current_y==$_old_y&&$_old_outer_width!=0)
    return;
  $_old_outer_width=frame_w;
  $_old_outer_height=frame_h;
  $_old_zoom=$_current_zoom;
  $_old_x=$_current_x;
  $_old_y=$_current_y;
  var scaled=$_current_zoom*fit_scale;
  var transform_text='translate('+(-natural_w/2)+'px,'+(-natural_h/2)+'px) translate('+frame_w/2+'px,'+frame_h/2+'px) translate('+$_current_x+'px,'+$_current_y+'px) scale('+scaled+','+scaled+')';
  var layouts=['$_image_full','$_image'];
  for(var k=0;k<layouts.length;k++)
  {
    var laid=document.getElementsByClassName(layouts[k]);
    for(var i=0;i<laid.length;i++)
    {
      laid[i].style.width=natural_w+'px';
      laid[i].style.height=natural_h+'px';
      laid[i].style.transform=transform_text;
      laid[i].parentNode.style.width=frame_w+'px';
      laid[i].parentNode.style.height=frame_h+'px';
    }
  }
  var hints=document.getElementsByClassName('$_drag_to_spin');
  for(var n=0;n<hints.length;n++)
  {
    var hint_w=parseInt(hints[n].style.width,10);
    var hint_h=parseInt(hints[n].style.height,10);
    hints[n].style.transform='translate('+(-hint_w/2)+'px,'+(-hint_h/2)+'px) translate('+frame_w/2+'px,'+frame_h/2+'px)';
    hints[n].parentNode.style.width=frame_w+'px';
    hints[n].parentNode.style.height=frame_h+'px';
  }
  var bars=document.getElementsByClassName('$_buttons');
  for(var b=0;b<bars.length;b++)
  {
    bars[b].style.maxWidth=frame_w+'px';
    bars[b].style.transform='translate('+(-bars[b].offsetWidth/2)+'px,'+(-2*bars[b].offsetHeight)+'px) translate('+frame_w/2+'px,'+frame_h+'px)';
  }
}

function $_onlick_play()
{
  $_hide_hint();
  clearTimeout($_timout_delay);
  $_autoplay=false;
  $_as_direction=0;
  $_play();
}

function $_valid_description(description)
{
  if(description==null||typeof description!=='object')
    return false;
  var counts=['active_image_h','active_image_v','images_h','images_v','output_width','output_height','image_width','image_height'];
  for(var i=0;i<counts.length;i++)
  {
    var member=description[counts[i]];
    if(typeof member!=='number'||Math.floor(member)!==member||member<0)
      return false;
  }
  if(description.images_h<1||description.images_v<1||description.output_width<1||description.output_height<1)
    return false;
  if(description.active_image_h>=description.images_h||description.active_image_v>=description.images_v)
    return false;
  return typeof description.image_suffix==='string'&&/^[A-Za-z0-9]+$/.test(description.image_suffix);
}

function qv_rotavue_init(element,rotavue_image_folder)
{
  $_reset_state();
  $_image_folder=rotavue_image_folder==null?'':String(rotavue_image_folder);
  if($_image_folder!=''&&!$_endsWith($_image_folder,'/'))
    $_image_folder+='/';
  $_prefix='%%images_prefix%%'+$_image_folder;
  if(typeof element==='string'||element instanceof String)
    element=document.getElementById(String(element));
  if(element!=null&&typeof element.insertAdjacentHTML==='function')
    element.insertAdjacentHTML('beforeend',$_html_content);
%%central_html%%
  $_old_outer_width=0;
  setTimeout(function()
  {
    $_old_outer_width=0;
  },500);
  setInterval($_update_size,100);
%%script_end%%
}
